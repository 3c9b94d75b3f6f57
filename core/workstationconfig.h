#pragma once
// The workstation's own settings file "brovenal.conf" beside the program
// (INI form). It holds what must not live in the code or in the working
// database, such as the password of the db_gate back office.
#include <QString>

namespace core {

// The program folder + "brovenal.conf".
QString workstationConfigPath();

// Key dbGatePassword of the settings file; the shipped value when absent.
QString dbGatePassword();

}  // namespace core
