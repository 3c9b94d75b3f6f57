/*
 * Asks for a name and a password and closes as accepted only when CheckAdministratorLogin finds an
 * administrator. The constructor builds the window and ties the buttons to their slots.
 * cmdOK_Click keeps the typed name before it accepts, so the caller can read it once the dialog
 * has closed. Giving up goes through reject(), which can end the whole program.
 */
#include "config/widgets/frmsettingslogin.h"

#include "config/settingslogin.h"
#include "core/frontstate.h"
#include "platform/ui/endprogram.h"
#include "platform/ui/twips.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace config {

frmSettingsLogin::frmSettingsLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSettingsLogin"));
    setWindowTitle(QStringLiteral("Аутентификация администратора"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    lblText = new QLabel(
        QStringLiteral("Для доступа к настройкам используйте логин и пароль администратора учетной системы"), this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    // Typed characters show as asterisks: 42 is the character code of "*", used in place of the
    // style's own sign.
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblText, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Имя:"), this), 1, 0);
    grid->addWidget(txtUserName, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Пароль:"), this), 2, 0);
    grid->addWidget(txtPassword, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setFixedWidth(platform::ui::twipsToPixels(4800));
    // The height comes from the layout, so it is taken only after all the widgets are in the grid.
    setFixedHeight(sizeHint().height());

    connect(cmdOK, &QPushButton::clicked, this, &frmSettingsLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSettingsLogin::cmdCancel_Click);
    // Needs the final size set above. On a free area of 1920 x 1040 at the origin, a 320 x 160
    // window goes to (959 - 159, 519 - 79) = (800, 440).
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    txtUserName->setFocus();
}

void frmSettingsLogin::cmdOK_Click() {
    switch (CheckAdministratorLogin(txtUserName->text(), txtPassword->text())) {
    case AdminLogin::Administrator:
        LoginSetSucceedUser = txtUserName->text();
        accept();
        break;
    // The window stays open with the password selected, so the next typing replaces it.
    case AdminLogin::NotAdministrator:
        txtPassword->setFocus();
        txtPassword->selectAll();
        break;
    case AdminLogin::Wrong: break;
    }
}

void frmSettingsLogin::cmdCancel_Click() { reject(); }

void frmSettingsLogin::reject() {
    // With OnlyAdministration set, giving up the login ends the program; otherwise the dialog just
    // closes as rejected.
    if (core::form1State().OnlyAdministration) platform::ui::End(0);
    QDialog::reject();
}

}  // namespace config
