#pragma once
// The X and Z reports window; it closes itself after a Z report.
#include <QDialog>

class QPushButton;

namespace cashdesk {

class frmZX : public QDialog {
    Q_OBJECT
public:
    explicit frmZX(QWidget* parent = nullptr);

    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* cmdCancel;

public Q_SLOTS:
    void Command1_Click();
    void Command2_Click();
};

}  // namespace cashdesk
