#pragma once
// The cashier window's offer of the settings (the administrator login, then
// the settings window). The settings window installs itself as the
// workstation's settings opener, so the core can make the offer without
// knowing that window.

namespace core {

void OpenSettings();

}  // namespace core
