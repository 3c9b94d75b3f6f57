#include "restaurant/keycodes.h"

#include <QtCore/qnamespace.h>

namespace restaurant::keycode {

int fromQtKey(int qtKey, bool keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return (keypad ? Pad0 : Digit0) + (qtKey - Qt::Key_0);
    // The pad's decimal key gives a point or a comma by the keyboard layout.
    if (keypad && (qtKey == Qt::Key_Period || qtKey == Qt::Key_Comma)) return PadDecimal;
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return Enter;
    case Qt::Key_Escape: return Escape;
    case Qt::Key_Left: return Left;
    case Qt::Key_Right: return Right;
    default: return 0;
    }
}

}  // namespace restaurant::keycode
