#include "core/program.h"

#include "core/context.h"
#include "core/errortrap.h"

#include <QCoreApplication>
#include <QDir>

namespace core {


QString programFolder() {
    if (!workstation().programFolder.isEmpty()) return workstation().programFolder;
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString& folder) { workstation().programFolder = QDir::cleanPath(folder); }

QString programPath() {
    QString f = programFolder();
    if (f.isEmpty()) throw platform::Error(platform::errnum::PATH_NOT_FOUND, QStringLiteral("Путь не найден"));
    return f + QDir::separator();
}

QString path_to_prog() { return Trap(QStringLiteral("BrovenalFunctions: path_to_prog"), QString(), programPath); }

platform::db::Connection& LocalConnection() { return *workstation().local; }
platform::db::Connection& MainConnection() { return *workstation().main; }

}  // namespace core
