/*
 * Turns a typed name and password into one of three results. A user number of 0 or less means a
 * wrong login, status 1 an administrator, and any other status a known user without access. Both
 * refusals show their box here, so the caller only has to act on the result.
 */
#include "config/settingslogin.h"

#include "core/frontstate.h"
#include "core/users.h"
#include "platform/ui/dialogs.h"

namespace config {

using platform::ui::Buttons;
using platform::ui::Icon;

AdminLogin CheckAdministratorLogin(const QString& userName, const QString& password) {
    const int user = core::GetUserNumberFromLogPwd(userName, password);
    // Tested before the status is asked for, so GetUserStatus gets positive numbers only.
    if (user <= 0) {
        // Names neither field, so a guess learns nothing.
        platform::ui::msgBox(QStringLiteral("Неверный логин или пароль - повторите ввод.\r\n\r\nИспользуйте логин и "
                                            "пароль администратора учетной системы."),
                             Buttons::OK, Icon::Exclamation, QStringLiteral("Login"));
        return AdminLogin::Wrong;
    }
    if (core::GetUserStatus(user) == 1) {
        core::form1State().LoginSettingsSucceeded = true;
        return AdminLogin::Administrator;
    }
    platform::ui::msgBox(QStringLiteral("Доступ к настройкам приложения ограничен администратором учетной системы. "
                                        "Пожалуйста, обратитесь к администратору."),
                         Buttons::OK, Icon::Exclamation, QStringLiteral("Доступ к настройкам"));
    return AdminLogin::NotAdministrator;
}

}  // namespace config
