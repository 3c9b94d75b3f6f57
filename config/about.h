#pragma once
// What the about box says about the program.
#include <QString>

namespace config {

// "Версия " + major.minor.revision of this build.
QString VersionLine();

}  // namespace config
