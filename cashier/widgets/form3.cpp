/*
 * Passes the typed or scanned text to EnterDiscountCard, whose answer decides between closing as
 * accepted and staying open for another try. Command1 is the default button, so Enter in the text
 * box runs the same slot as a click. Cancel, Esc and the keypad minus meet in Command2_Click,
 * which rejects.
 */
#include "cashier/widgets/form3.h"

#include "cashier/discountcard.h"
#include "core/errortrap.h"
#include "platform/ui/twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace cashier {

using platform::ui::twipsRect;

Form3::Form3(QWidget* parent) : PadMinusDialog(parent) {
    setObjectName("Form3");
    setWindowTitle("Дисконтная карта");
    setModal(true);
    setFixedSize(twipsRect(0, 0, 4200, 1500).size());
    Label1 = new QLabel("Введите номер карты", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(twipsRect(120, 120, 3960, 255));
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setGeometry(twipsRect(120, 420, 3960, 330));
    Command1 = new QPushButton("ОК", this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(twipsRect(1080, 900, 1440, 405));
    Command1->setDefault(true);
    Command2 = new QPushButton("Отмена", this);
    Command2->setObjectName("Command2");
    Command2->setGeometry(twipsRect(2640, 900, 1440, 405));
    watchKeys(Text1);
    connect(Command1, &QPushButton::clicked, this, &Form3::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form3::Command2_Click);
    // The dialog is centred by hand over its parent; without one, no position is set here.
    if (parent) move(parent->geometry().center() - rect().center());
}

void Form3::Form_Activate() {
    core::TrapVoid(QStringLiteral("Form3: Form_Activate"), [&] { Text1->setFocus(); });
}

// When the window stays open, the refused text is left selected, so the next scan replaces it
// instead of being appended.
void Form3::Command1_Click() {
    if (EnterDiscountCard(Text1->text()) == CardWindow::Closes) {
        accept();
        return;
    }
    Text1->setFocus();
    Text1->selectAll();
}

void Form3::Command2_Click() {
    core::TrapVoid(QStringLiteral("Form3: Command2_Click"), [&] { reject(); });
}

}  // namespace cashier
