#pragma once
// The notice after a lost connection came back; closes itself after 5 s.
#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace core {

class frmConnection : public QDialog {
    Q_OBJECT
public:
    explicit frmConnection(QWidget* parent = nullptr);

    QLabel* Label1;
    QPushButton* Command1;
    QTimer* Timer2;

public Q_SLOTS:
    void Timer2_Timer();
    void Command1_Click();

private:
    unsigned char CountDown = 0;
};

}  // namespace core
