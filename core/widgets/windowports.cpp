#include "core/widgets/windowports.h"

#include "core/context.h"
#include "core/startup.h"
#include "core/widgets/connectiondialog.h"
#include "core/widgets/frmconnection.h"
#include "platform/widgets/qtdialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace core {

void installWindowPorts() {
    Workstation& w = workstation();
    w.folderPicker = [](QWidget* owner, const QString& title) -> std::optional<QString> {
        const QString dir = QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
        if (dir.isEmpty()) return std::nullopt;
        return QDir::toNativeSeparators(dir);
    };
    w.reconnectedNotice = [] {
        frmConnection notice;
        platform::widgets::runModal(notice);
    };
    w.editConnectionString = [](QString& s) { return PromptEdit(s); };
}

void ShowHelp() {
    const QString help = AppHelpFile();
    if (!help.isEmpty() && QFileInfo(help).isFile()) QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

}  // namespace core
