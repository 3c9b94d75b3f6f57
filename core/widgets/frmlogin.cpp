#include "core/widgets/frmlogin.h"

#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/program.h"
#include "core/users.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace core {

namespace ui = platform::ui;
using ui::twipsRect;
using ui::twipsToPixels;

namespace {

const QString kTitle = QStringLiteral("Аутентификация кассира");

QLabel* label(QWidget* parent, const QString& name, const QString& text, QRect place) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(place);
    return l;
}

QLineEdit* textBox(QWidget* parent, const QString& name, QRect place) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    t->setGeometry(place);
    return t;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, int left, int top) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(twipsRect(left, top, 1140, 375));
    return b;
}

}  // namespace

frmLogin::frmLogin(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The places were laid out for a small dialog font; a wider face cuts "Имя пользователя:".
    QFont small;
    small.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    small.setPointSizeF(8.25);
    setFont(small);

    lblLabels[0] = label(this, QStringLiteral("lblLabels(0)"), QStringLiteral("Имя пользователя:"),
                         twipsRect(120, 180, 1560, 270));
    txtUserName = textBox(this, QStringLiteral("txtUserName"), twipsRect(1740, 135, 1905, 345));
    lblLabels[1] = label(this, QStringLiteral("lblLabels(1)"), QStringLiteral("Пароль:"), twipsRect(105, 600, 1560, 270));
    txtPassword = textBox(this, QStringLiteral("txtPassword"), twipsRect(1740, 525, 1905, 345));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    Label1 = label(this, QStringLiteral("Label1"), QStringLiteral("Помощь"), twipsRect(2820, 960, 735, 254));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = Label1->font();
    f.setUnderline(true);
    Label1->setFont(f);
    QPalette p = Label1->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label1->setPalette(p);
    Label1->setCursor(Qt::WhatsThisCursor);
    Label1->installEventFilter(this);
    Label1->hide();

    int buttonsTop = 1140;
    int height = 1635;
    // The test back office: its help (with the test user) is worth a link.
    if (MainConnection().connectionString().contains(QLatin1String("db_gate.mdb"), Qt::CaseSensitive)) {
        Label1->show();
        buttonsTop += 100;
        height += 150;
    }
    cmdOK = button(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), 495, buttonsTop);
    cmdOK->setDefault(true);
    cmdCancel = button(this, QStringLiteral("cmdCancel"), QStringLiteral("Отмена"), 2100, buttonsTop);
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);

    setFixedSize(twipsToPixels(3750), twipsToPixels(height));
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
    txtUserName->setFocus();

    // Each opening starts afresh: an earlier success does not carry over.
    form1State().LoginSucceeded = false;
    deskTopState().LoginSucceeded = false;
}

QString frmLogin::helpText() {
    return QStringLiteral("Введите логин и пароль кассира из учетной системы.\r\n"
                          "Кассиру должны быть доступны: \r\n") +
           RequiredRightsLines() +
           QStringLiteral("\r\n\r\n"
                          "Пользователю с правом доступа к итогам по кассе разрешен доступ к кассе(ам) - внос и вынос "
                          "средств, печать X- и Z-отчетов.\r\n\r\n"
                          "Эти и другие права доступа пользователю (кассиру) устанавливает администратор в основной "
                          "учетной системе.\r\n\r\n"
                          "В тестовой базе данных имя пользователя - фылк, пароль - фылк (маленькими буквами, все "
                          "буквы кириллические)");
}

void frmLogin::cmdOK_Click() {
    TrapShowOnly([&] {
        unsetCursor();
        const int n = GetUserNumberFromLogPwd(txtUserName->text(), txtPassword->text());
        if (n <= 0) {
            ui::msgBox(QStringLiteral("Неверный логин или пароль - повторите ввод."), ui::Buttons::OK, ui::Icon::None,
                       kTitle);
            txtPassword->setFocus();
            txtPassword->selectAll();
            return;
        }
        form1State().LoginSucceeded = true;
        deskTopState().LoginSucceeded = true;
        form1State().UserNumber = n;
        accept();
    });
}

void frmLogin::cmdCancel_Click() {
    TrapShowOnly([&] {
        form1State().LoginSucceeded = false;
        deskTopState().LoginSucceeded = false;
        reject();
    });
}

void frmLogin::Label1_Click() {
    TrapShowOnly([] { ui::msgBox(helpText(), ui::Buttons::OK, ui::Icon::Information, QStringLiteral("Помощь")); });
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label1_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Esc is the Cancel button; the close box (reject alone) changes nothing.
void frmLogin::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace core
