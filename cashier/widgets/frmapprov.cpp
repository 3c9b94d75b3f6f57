/*
 * Shows the payment figures while PaymentCalculator does the arithmetic. Each edit of the amount
 * copies the controls into calc_, runs its handler and lets apply() copy the results back. The sum
 * to pay is an input too: it is read from the Summa label at every change. The outcome leaves the
 * window twice, as the dialog result and as MayApprovNakl in the shared form1State().
 */
#include "cashier/widgets/frmapprov.h"

#include "core/errortrap.h"
#include "core/frontstate.h"
#include "platform/ui/twips.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace cashier {

using platform::ui::twipsRect;

namespace {
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& r, bool right = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(r);
    if (right) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = l->font();
    f.setPointSize(14);
    f.setBold(true);
    l->setFont(f);
    return l;
}
}  // namespace

frmApprov::frmApprov(QWidget* parent) : PadMinusDialog(parent) {
    setObjectName("frmApprov");
    setWindowTitle("Калькулятор");
    setModal(true);
    setFixedSize(twipsRect(0, 0, 9000, 5400).size());
    lblSumma = label(this, "lblSumma", "Сумма к оплате:", twipsRect(120, 120, 4200, 420));
    Summa = label(this, "Summa", "0,00", twipsRect(4440, 120, 4440, 420), true);
    lblPoluch = label(this, "lblPoluch", "Получено:", twipsRect(120, 600, 4200, 420));
    Poluch = label(this, "Poluch", "0,00", twipsRect(4440, 600, 4440, 420), true);
    lblSdacha = label(this, "lblSdacha", "Сдача:", twipsRect(120, 1080, 4200, 420));
    Sdacha = label(this, "Sdacha", "0,00", twipsRect(4440, 1080, 4440, 420), true);
    Label7 = label(this, "Label7", "Получено от клиента:", twipsRect(120, 1620, 8760, 420));
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setGeometry(twipsRect(120, 2100, 8760, 1980));
    Text1->setFont(QFont("Arial", 80));
    Text1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Command1 = new QPushButton("Утвердить чек", this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(twipsRect(120, 4320, 4320, 840));
    Command1->setDefault(true);
    // Approval starts disabled and follows calc_.approveEnabled from the first edit on. While it
    // is disabled, Enter does nothing, although this is the default button.
    Command1->setEnabled(false);
    Command2 = new QPushButton("Отмена проводки чека", this);
    Command2->setObjectName("Command2");
    Command2->setGeometry(twipsRect(4560, 4320, 4320, 840));
    watchKeys(Text1);
    connect(Command1, &QPushButton::clicked, this, &frmApprov::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmApprov::Command2_Click);
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

void frmApprov::Form_Activate() {
    core::TrapVoid(QStringLiteral("frmApprov: Form_Activate"), [&] {
        Text1->setFocus();
        Text1->selectAll();
    });
}

void frmApprov::Text1_Change() {
    // setText() in apply() emits textChanged at once; without this guard the calculator would
    // process its own output as a new edit.
    if (applying_) return;
    calc_.Summa = Summa->text();
    calc_.Text1.text = Text1->text();
    calc_.Text1.caret = Text1->cursorPosition();
    // Qt returns -1 when nothing is selected, so the caret stands in: caret 3 without a selection
    // gives start 3, length 0.
    calc_.Text1.selectionStart = Text1->selectionStart() < 0 ? calc_.Text1.caret : Text1->selectionStart();
    calc_.Text1.selectionLength = int(Text1->selectedText().size());
    calc_.Text1_Change();
    apply();
}

// What the handler left, back on the controls without raising the change again.
void frmApprov::apply() {
    applying_ = true;
    // Text is replaced only when it differs, because setText() moves the caret to the end and
    // clears the undo history. The selection or caret is therefore restored after it.
    if (Text1->text() != calc_.Text1.text) Text1->setText(calc_.Text1.text);
    if (calc_.Text1.selectionLength > 0)
        Text1->setSelection(calc_.Text1.selectionStart, calc_.Text1.selectionLength);
    else
        Text1->setCursorPosition(calc_.Text1.caret);
    applying_ = false;
    Poluch->setText(calc_.Poluch);
    Summa->setText(calc_.Summa);
    Sdacha->setText(calc_.Sdacha);
    Command1->setEnabled(calc_.approveEnabled);
}

void frmApprov::Command1_Click() {
    try {
        // Set before accept(), so slots run by the dialog's finishing signals already see the
        // approval.
        core::form1State().MayApprovNakl = true;
        accept();
    } catch (const std::exception&) {
    }
}

void frmApprov::Command2_Click() {
    core::TrapShowOnly([&] {
        // The approval is withdrawn before anything else. apply() then shows what calc_.cancel()
        // left, keeping controls and calculator in step if this window object is shown again.
        core::form1State().MayApprovNakl = false;
        calc_.cancel();
        apply();
        reject();
    });
}

}  // namespace cashier
