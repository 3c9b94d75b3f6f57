#include "core/widgets/connectiondialog.h"

#include "core/errortrap.h"
#include "core/program.h"
#include "core/connectionstring.h"
#include "platform/widgets/qtdialogs.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace core {

using platform::db::Connection;
using platform::db::Dialect;

namespace {


QLineEdit* lineEdit(const char* name, QWidget* parent, bool password = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (password) e->setEchoMode(QLineEdit::Password);
    return e;
}

}  // namespace

ConnectionDialog::ConnectionDialog(const QString& connectionString, QWidget* parent)
    : QDialog(parent), original_(connectionString) {
    setObjectName(QStringLiteral("ConnectionDialog"));
    setWindowTitle(QStringLiteral("Подключение к базе данных"));
    setMinimumWidth(560);

    auto* kind = new QGroupBox(QStringLiteral("Источник данных"), this);
    optFile = new QRadioButton(QStringLiteral("Файл базы данных"), kind);
    optFile->setObjectName(QStringLiteral("optFile"));
    optServer = new QRadioButton(QStringLiteral("Сервер базы данных"), kind);
    optServer->setObjectName(QStringLiteral("optServer"));
    auto* kindLayout = new QHBoxLayout(kind);
    kindLayout->addWidget(optFile);
    kindLayout->addWidget(optServer);

    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));

    auto* filePage = new QWidget(pages);
    txtFilePath = lineEdit("txtFilePath", filePage);
    cmdBrowse = new QPushButton(QStringLiteral("Обзор..."), filePage);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(txtFilePath, 1);
    pathRow->addWidget(cmdBrowse);
    txtFilePassword = lineEdit("txtFilePassword", filePage, true);
    auto* fileForm = new QFormLayout(filePage);
    fileForm->addRow(QStringLiteral("Файл:"), pathRow);
    fileForm->addRow(QStringLiteral("Пароль:"), txtFilePassword);
    pages->addWidget(filePage);

    auto* serverPage = new QWidget(pages);
    txtServer = lineEdit("txtServer", serverPage);
    txtDatabase = lineEdit("txtDatabase", serverPage);
    txtUser = lineEdit("txtUser", serverPage);
    txtServerPassword = lineEdit("txtServerPassword", serverPage, true);
    auto* serverForm = new QFormLayout(serverPage);
    serverForm->addRow(QStringLiteral("Сервер:"), txtServer);
    serverForm->addRow(QStringLiteral("База данных:"), txtDatabase);
    serverForm->addRow(QStringLiteral("Пользователь:"), txtUser);
    serverForm->addRow(QStringLiteral("Пароль:"), txtServerPassword);
    pages->addWidget(serverPage);

    txtConnectionString = lineEdit("txtConnectionString", this);
    txtConnectionString->setReadOnly(true);

    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kind);
    layout->addWidget(pages);
    layout->addWidget(new QLabel(QStringLiteral("Строка подключения:"), this));
    layout->addWidget(txtConnectionString);
    layout->addWidget(buttons);

    const auto item = [&](const QString& key) { return Connection::connectionStringItem(original_, key); };
    if (Connection::dialectOf(original_) == Dialect::Server) {
        optServer->setChecked(true);
        txtServer->setText(item(QStringLiteral("Data Source")));
        txtDatabase->setText(item(QStringLiteral("Initial Catalog")));
        txtUser->setText(item(QStringLiteral("User ID")));
        txtServerPassword->setText(item(QStringLiteral("Password")));
    } else {
        optFile->setChecked(true);
        txtFilePath->setText(item(QStringLiteral("Data Source")));
        txtFilePassword->setText(item(FilePasswordKey()));
    }
    showKind();
    refresh();

    connect(optServer, &QRadioButton::toggled, this, [this] {
        showKind();
        refresh();
    });
    for (QLineEdit* e : {txtFilePath, txtFilePassword, txtServer, txtDatabase, txtUser, txtServerPassword})
        connect(e, &QLineEdit::textChanged, this, &ConnectionDialog::refresh);
    connect(cmdBrowse, &QPushButton::clicked, this, &ConnectionDialog::cmdBrowse_Click);
}

QString ConnectionDialog::connectionString() const {
    ConnectionFields f;
    f.server = optServer->isChecked();
    f.filePath = txtFilePath->text();
    f.filePassword = txtFilePassword->text();
    f.serverName = txtServer->text();
    f.database = txtDatabase->text();
    f.user = txtUser->text();
    f.serverPassword = txtServerPassword->text();
    return BuildConnectionString(original_, f);
}

void ConnectionDialog::showKind() { pages->setCurrentIndex(optServer->isChecked() ? 1 : 0); }

void ConnectionDialog::refresh() {
    txtConnectionString->setText(MaskPasswords(connectionString()));
    txtConnectionString->setCursorPosition(0);
}

void ConnectionDialog::cmdBrowse_Click() {
    QString start = txtFilePath->text();
    start = start.isEmpty() ? programFolder() : QFileInfo(start).absolutePath();
    QFileDialog picker(this, QStringLiteral("Файл базы данных"), start,
                       QStringLiteral("Базы данных (*.mdb *.db *.sqlite);;Все файлы (*)"));
    picker.setObjectName(QStringLiteral("dlgBrowse"));
    picker.setFileMode(QFileDialog::ExistingFile);
    picker.setOption(QFileDialog::DontUseNativeDialog);
    if (platform::widgets::runModal(picker) == QDialog::Accepted && !picker.selectedFiles().isEmpty())
        txtFilePath->setText(QDir::toNativeSeparators(picker.selectedFiles().first()));
}

bool PromptEdit(QString& connectionString) {
    ConnectionDialog dialog(connectionString);
    if (platform::widgets::runModal(dialog) != QDialog::Accepted) return false;
    connectionString = dialog.connectionString();
    return true;
}

bool PromptEdit(Connection& connection) {
    QString s = connection.connectionString();
    const bool ok = PromptEdit(s);
    connection.setConnectionString(s);
    return ok;
}

}  // namespace core
