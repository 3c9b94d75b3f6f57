#pragma once
// The administrator login in front of the settings window: only an
// administrator of the back office passes.
#include <QString>

namespace config {

enum class AdminLogin { Wrong, NotAdministrator, Administrator };

// Checks the name and the password and shows the refusals. An
// administrator sets the cashier window's LoginSettingsSucceeded.
AdminLogin CheckAdministratorLogin(const QString& userName, const QString& password);

}  // namespace config
