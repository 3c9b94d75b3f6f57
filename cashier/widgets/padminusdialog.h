#pragma once
// A small modal window of the sales window that sees the keys before its
// controls do: the numeric pad's minus cancels it, as Esc does.
#include <QDialog>

namespace cashier {

class PadMinusDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    virtual void Command2_Click() = 0;

protected:
    // The window has come up: the focus goes where typing starts.
    virtual void Form_Activate() = 0;
    void showEvent(QShowEvent* event) override;
    // Controls whose keys the window sees first.
    void watchKeys(QWidget* control);
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace cashier
