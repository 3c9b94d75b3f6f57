#pragma once
// Our dialog for a database connection string (in place of the system's data
// link dialog): a database file or a server, with the fields each needs. It
// edits the string in place, keeping the items it does not show; Cancel
// leaves the string as it was, byte for byte.
#include "platform/db/connection.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace core {

class ConnectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectionDialog(const QString& connectionString, QWidget* parent = nullptr);

    // The string as the fields make it; the original one when nothing was changed.
    QString connectionString() const;

    QRadioButton* optFile;
    QRadioButton* optServer;
    QStackedWidget* pages;
    // A database file.
    QLineEdit* txtFilePath;
    QPushButton* cmdBrowse;
    QLineEdit* txtFilePassword;
    // A server.
    QLineEdit* txtServer;
    QLineEdit* txtDatabase;
    QLineEdit* txtUser;
    QLineEdit* txtServerPassword;
    // The resulting string, passwords masked.
    QLineEdit* txtConnectionString;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

public Q_SLOTS:
    void cmdBrowse_Click();

private:
    void showKind();
    void refresh();
    QString original_;
};

// Runs the dialog over the string (through the dialogs port); the string is
// changed only when the user confirms. True on OK.
bool PromptEdit(QString& connectionString);
// The same over a connection's own string.
bool PromptEdit(platform::db::Connection& connection);

}  // namespace core
