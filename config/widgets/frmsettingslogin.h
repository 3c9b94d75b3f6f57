#pragma once
// The administrator login in front of the settings window. It always asks
// for both the name and the password.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace config {

class frmSettingsLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmSettingsLogin(QWidget* parent = nullptr);

    QLabel* lblText;
    QLineEdit* txtUserName;
    QLineEdit* txtPassword;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // The name, as typed, of the administrator who passed; handed to the
    // settings window.
    QString LoginSetSucceedUser;

public Q_SLOTS:
    void cmdOK_Click();
    void cmdCancel_Click();
    // Esc and the close box cancel too.
    void reject() override;
};

}  // namespace config
