/*
 * Sends the keypad minus to Command2_Click by two routes: keyPressEvent for keys that reach the
 * dialog, and an event filter for controls passed to watchKeys, where the character would
 * otherwise be typed.
 */
#include "cashier/widgets/padminusdialog.h"

#include <QKeyEvent>

namespace cashier {

namespace {
bool padMinus(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<const QKeyEvent*>(event);
    // The keypad modifier tells this key from the main row's minus, which stays typable.
    return k->key() == Qt::Key_Minus && (k->modifiers() & Qt::KeypadModifier);
}
}  // namespace

void PadMinusDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

void PadMinusDialog::watchKeys(QWidget* control) { control->installEventFilter(this); }

void PadMinusDialog::keyPressEvent(QKeyEvent* event) {
    if (padMinus(event) || event->key() == Qt::Key_Escape) {
        event->accept();
        Command2_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool PadMinusDialog::eventFilter(QObject* watched, QEvent* event) {
    if (padMinus(event)) {
        Command2_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace cashier
