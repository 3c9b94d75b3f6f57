#pragma once
// The payment calculator: the sum to pay, the amount received, the change;
// "Утвердить чек" approves the posting through the cashier state.
#include "cashier/calculator.h"

#include "cashier/widgets/padminusdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace cashier {

class frmApprov : public PadMinusDialog {
    Q_OBJECT
public:
    explicit frmApprov(QWidget* parent = nullptr);

    QLabel* lblPoluch;
    QLabel* Poluch;
    QLabel* lblSumma;
    QLabel* Summa;
    QLabel* lblSdacha;
    QLabel* Sdacha;
    QLabel* Label7;
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;

    void Command1_Click();
    void Command2_Click() override;

private:
    PaymentCalculator calc_;
    bool applying_ = false;
    void Form_Activate() override;
    void Text1_Change();
    void apply();
};

}  // namespace cashier
