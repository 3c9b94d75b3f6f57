#include "core/widgets/frmconnection.h"

#include "platform/ui/twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace core {

using platform::ui::twipsRect;

frmConnection::frmConnection(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConnection"));
    setWindowTitle(QStringLiteral("Соединение восстановлено"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(platform::ui::twipsToPixels(5100), platform::ui::twipsToPixels(1500));

    Label1 = new QLabel(QStringLiteral("Соединение с базой данных успешно восстановлено!"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(twipsRect(120, 120, 4860, 375));

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(1830, 720, 1440, 495));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &frmConnection::Command1_Click);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &frmConnection::Timer2_Timer);

    // Form_Load: the first tick runs at once, so the button opens showing 5.
    CountDown = 6;
    Timer2_Timer();
    Timer2->start();

    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

void frmConnection::Timer2_Timer() {
    if (CountDown > 0) --CountDown;
    Command1->setText(QStringLiteral("OK [ %1 ]").arg(CountDown));
    if (CountDown == 0) {
        Timer2->stop();
        accept();
    }
}

void frmConnection::Command1_Click() {
    Timer2->stop();
    accept();
}

}  // namespace core
