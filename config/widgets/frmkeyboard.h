#pragma once
// The key map window: 34 key buttons laid out like the keyboard; a click or
// a released key binds a barcode, a right click removes it, OK saves. Its
// menu "Печать" shows the three printouts. One window at a time, not modal.
#include "config/keyboardreports.h"
#include "config/keymap.h"

#include <QPushButton>
#include <QWidget>
#include <array>

class QMenuBar;
class QAction;

namespace config {

// A key button: takes the focus but no keyboard click, so that Space or
// Enter on it never starts a second binding; a released key and a right
// click are told to the window.
class KeyButton : public QPushButton {
    Q_OBJECT
public:
    KeyButton(int index, QWidget* parent);
    const int index;

Q_SIGNALS:
    void keyReleased(int virtualKey);
    void rightClicked();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class frmKeyboard : public QWidget {
    Q_OBJECT
public:
    explicit frmKeyboard(QWidget* parent = nullptr);

    KeyMap map;
    std::array<KeyButton*, 34> Command1;
    QPushButton* Command2;  // OK
    QPushButton* Command3;  // Cancel
    QMenuBar* menu;
    QAction* TovarUnsort;
    QAction* TovarSortedAlphavit;
    QAction* Print80;
    QAction* Print80woempty;
    QAction* TovarAsKeyboard;

    // Shows one key's binding on its button.
    void showBinding(int index);
    // The printout of a menu item, after SaveData; the preview window it opened.
    QWidget* printout(KeyMapPrintout item);
    QWidget* lastPreview() const { return lastPreview_; }

public Q_SLOTS:
    void Command1_Click(int index);
    void Command1_KeyUp(int virtualKey);
    void Command1_MouseUp(int index);
    void Command2_Click();
    void Command3_Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* lastPreview_ = nullptr;
};

// Opens the key map window, or raises the one already open without reloading it.
frmKeyboard* ShowKeyboardWindow(QWidget* owner = nullptr);

}  // namespace config
