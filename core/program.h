#pragma once
// The program folder and the two shared connections.
#include "platform/db/connection.h"

#include <QString>

namespace core {

// The folder of the program file. Tests point it at a temporary folder.
QString programFolder();
void setProgramFolder(const QString& folder);  // empty: back to the executable's folder

// The program folder followed by the path separator (always appended).
QString path_to_prog();
// The same without the error trap: throws when the folder cannot be told.
QString programPath();

platform::db::Connection& LocalConnection();
platform::db::Connection& MainConnection();

}  // namespace core
