/*
 * Formats the version text from three numbers fixed at compile time.
 */
#include "config/about.h"

namespace config {

QString VersionLine() {
    return QStringLiteral("Версия %1.%2.%3").arg(BROVENAL_VERSION_MAJOR).arg(BROVENAL_VERSION_MINOR).arg(BROVENAL_VERSION_PATCH);
}

}  // namespace config
