/*
 * Builds the window with the X and Z buttons and passes their clicks to ShiftReports, which does
 * the work and traps its own errors. The window keeps no state of its own; the result of the Z
 * report alone decides whether it closes.
 */
#include "cashdesk/widgets/frmzx.h"

#include "cashdesk/shiftreports.h"

#include <QPushButton>

namespace cashdesk {

frmZX::frmZX(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmZX"));
    setWindowTitle(QStringLiteral("Отчеты по кассе - Z, X"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(330, 150);
    Command1 = new QPushButton(QStringLiteral("&X - отчет"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("Отчет по кассе без обнуления кассы"));
    Command1->setGeometry(16, 16, 140, 60);
    Command2 = new QPushButton(QStringLiteral("&Z - отчет"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setToolTip(QStringLiteral(
        "Итоговый отчет по кассе. Обнуляет все проводки. Используется в конце дня при закрытии смены."));
    Command2->setGeometry(174, 16, 140, 60);
    cmdCancel = new QPushButton(QStringLiteral("В&ыход"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(174, 100, 140, 34);
    // In a dialog push buttons are auto-default, so Enter could otherwise start a report by
    // itself.
    for (QPushButton* b : {Command1, Command2, cmdCancel}) b->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, &frmZX::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmZX::Command2_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    ShiftReports::Form_Load();
}

// The result is dropped: the window stays open whether or not the X report was printed.
void frmZX::Command1_Click() { ShiftReports::Command1_Click(); }

void frmZX::Command2_Click() {
    // False means the shift was not closed, and the window stays for another try.
    if (ShiftReports::Command2_Click()) accept();
}

}  // namespace cashdesk
