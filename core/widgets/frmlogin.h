#pragma once
// The cashier login. Its results go to the public state of both front ends:
// both LoginSucceeded flags False on opening and on Cancel, True after a
// matching name and password, which also sets the cashier window's UserNumber.
// Give it the calling window as parent, so it stays out of the task bar.
#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {

class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget* parent = nullptr);

    // Control arrays are named "lblLabels(0)" and "lblLabels(1)".
    std::array<QLabel*, 2> lblLabels;
    QLineEdit* txtUserName;
    QLineEdit* txtPassword;
    QLabel* Label1;  // the help link, shown for the test back office
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // The help text of the link.
    static QString helpText();

public Q_SLOTS:
    void cmdOK_Click();
    void cmdCancel_Click();
    void Label1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace core
