#pragma once
// The discount card window: the buyer's card code, OK and Cancel. The buyer
// it finds goes into the open check's header.
#include "cashier/widgets/padminusdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace cashier {

class Form3 : public PadMinusDialog {
    Q_OBJECT
public:
    explicit Form3(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;

    void Command1_Click();
    void Command2_Click() override;

private:
    void Form_Activate() override;
};

}  // namespace cashier
