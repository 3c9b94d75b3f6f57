#pragma once
// The cashier window's offer of the settings (the administrator login, then
// the settings window). The settings window installs itself here, so the core
// can make the offer without knowing that window.
#include <functional>

namespace core {

void OpenSettings();
// Empty: back to the notice that the settings cannot be opened.
void setOpenSettingsHook(std::function<void()> hook);

}  // namespace core
