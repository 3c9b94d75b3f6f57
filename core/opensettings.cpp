#include "core/opensettings.h"

#include "platform/ui/dialogs.h"

namespace core {

namespace {
std::function<void()>& hook() {
    static std::function<void()> h;
    return h;
}
}  // namespace

void OpenSettings() {
    if (hook()) {
        hook()();
        return;
    }
    platform::ui::msgBox(QStringLiteral("Окно настроек пока недоступно."));
}

void setOpenSettingsHook(std::function<void()> h) { hook() = std::move(h); }

}  // namespace core
