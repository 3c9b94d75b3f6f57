#pragma once
// The on-screen keypad: persons or the amount received, over the touch
// window. Its logic is KolKeypad; what OK leads to goes back through the
// callbacks.
#include "restaurant/cellgrid.h"
#include "restaurant/keypad.h"
#include "restaurant/widgets/keypresses.h"

#include <QDialog>
#include <functional>

class QLabel;

namespace platform::ui {
class FrameLine;
}

namespace restaurant {

class GridView;

class KolFrm : public QDialog {
    Q_OBJECT
public:
    static constexpr int Width = 309;
    static constexpr int Height = 378;

    KolFrm(bool kolPersonsMode, const QString& totalText, QWidget* parent = nullptr);

    KolKeypad keypad;
    QLabel* lbl1;
    QLabel* Lbl2;
    GridView* VSFlexGrid3;
    CellGrid keys;

    // Persons mode: the persons label takes the text.
    std::function<void(const QString&)> setPersons;
    // Received-sum mode: posts the order; true when it was posted.
    std::function<bool()> post;
    // The summary moves the keypad down to this top (window pixels).
    int summaryTop = 388;

    void VSFlexGrid3_Click(int row, int column);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void act(KolAction action);
    void refresh();

    KeyPresses presses_;
};

}  // namespace restaurant
