#include "core/workstationconfig.h"

#include "core/program.h"

#include <QDir>
#include <QSettings>

namespace core {

namespace {
// The password the shipped "db_gate.mdb" was made with.
const char* const kShippedDbGatePassword = "bilo47t";
}  // namespace

QString workstationConfigPath() { return QDir(programFolder()).filePath(QStringLiteral("brovenal.conf")); }

QString dbGatePassword() {
    QSettings conf(workstationConfigPath(), QSettings::IniFormat);
    return conf.value(QStringLiteral("dbGatePassword"), QString::fromLatin1(kShippedDbGatePassword)).toString();
}

}  // namespace core
