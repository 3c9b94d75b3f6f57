#include "core/opensettings.h"

#include "core/context.h"
#include "platform/ui/dialogs.h"

namespace core {

void OpenSettings() {
    if (const auto& opener = workstation().settingsOpener) {
        opener();
        return;
    }
    platform::ui::msgBox(QStringLiteral("Окно настроек пока недоступно."));
}

}  // namespace core
