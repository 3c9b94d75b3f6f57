#include "core/program.h"

#include "core/errortrap.h"

#include <QCoreApplication>
#include <QDir>
#include <memory>

namespace core {

namespace {
QString& folderOverride() {
    static QString f;
    return f;
}
std::unique_ptr<platform::db::Connection>& local() {
    static std::unique_ptr<platform::db::Connection> c = std::make_unique<platform::db::Connection>();
    return c;
}
std::unique_ptr<platform::db::Connection>& mainConn() {
    static std::unique_ptr<platform::db::Connection> c = std::make_unique<platform::db::Connection>();
    return c;
}
}  // namespace

QString programFolder() {
    if (!folderOverride().isEmpty()) return folderOverride();
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString& folder) { folderOverride() = QDir::cleanPath(folder); }

QString programPath() {
    QString f = programFolder();
    if (f.isEmpty()) throw platform::Error(platform::errnum::PATH_NOT_FOUND, QStringLiteral("Путь не найден"));
    return f + QDir::separator();
}

QString path_to_prog() { return Trap(QStringLiteral("BrovenalFunctions: path_to_prog"), QString(), programPath); }

platform::db::Connection& LocalConnection() { return *local(); }
platform::db::Connection& MainConnection() { return *mainConn(); }

void resetConnections() {
    local() = std::make_unique<platform::db::Connection>();
    mainConn() = std::make_unique<platform::db::Connection>();
}

}  // namespace core
