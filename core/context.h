#pragma once
// The process-wide state of the workstation in one place: the connections,
// the program folder, the front ends' public state and the ports through
// which logic reaches a window. The platform's own part (dialogs, end of
// program, clock, print sink) lives in platform::context().
#include "core/frontstate.h"
#include "core/instancelock.h"
#include "platform/db/connection.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace core {

// Shows a folder chooser: the chosen folder, or nothing on cancel.
using FolderPicker = std::function<std::optional<QString>(QWidget* owner, const QString& title)>;
// Writes a compacted copy of `source` to `destination`, which does not exist before.
using Compactor = std::function<void(const QString& source, const QString& destination)>;

struct Workstation {
    std::unique_ptr<platform::db::Connection> local = std::make_unique<platform::db::Connection>();
    std::unique_ptr<platform::db::Connection> main = std::make_unique<platform::db::Connection>();
    QString programFolder;  // empty: the executable's folder
    CashierState cashier;
    DeskTopState deskTop;
    bool ZReportPrinted = false;  // a Z report has closed the shift since the X and Z window opened

    // Ports the window library fills (tests fill them with their own).
    FolderPicker folderPicker;                                // empty: nothing chosen
    std::function<void()> reconnectedNotice;                  // the notice that the connection is back
    std::function<bool(QString& connectionString)> editConnectionString;  // true on OK
    std::function<void()> settingsOpener;                     // the administrator login and the settings

    Compactor compactor;  // empty: the engine's own
    QString lastFolderChoice;
    QString backupFilePath;
    QString helpFile;
    InstanceLock instanceLock;  // held from the start to the end of the program
};

Workstation& workstation();

}  // namespace core
