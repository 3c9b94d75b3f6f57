#pragma once
// The cash desks window: the trading points with their two desks' balances,
// the four cash buttons, and the way to the shift's checks and the X and Z
// reports. It refuses by itself a user without the right to the cash totals.
#include "cashdesk/cashdesks.h"

#include <QDialog>

class QGroupBox;
class QPushButton;
class QTableView;

namespace cashdesk {

class MoneyMovingGrid : public QDialog {
    Q_OBJECT
public:
    explicit MoneyMovingGrid(QWidget* parent = nullptr);
    ~MoneyMovingGrid() override;

    QTableView* KassaGrid;
    QGroupBox* Frame1;
    QPushButton* Command3;
    QPushButton* Command4;
    QGroupBox* Frame2;
    QPushButton* Command5;
    QPushButton* Command6;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* cmdQuit;

    CashDesks& desks() { return desks_; }
    int currentRow() const;

    int exec() override;
    void setVisible(bool visible) override;

public Q_SLOTS:
    void Command1_Click();
    void Command2_Click();
    void cmdQuit_Click();
    // Esc, the close box and cmdQuit all close through Form_Unload.
    void reject() override;

private:
    // The right to the cash totals; a refusal is told here.
    bool admitted() const;
    void KassaGrid_RowColChange();
    void cashButton(CashButton b);
    void firstRowCurrent();

    CashDesks desks_;
    bool inExec_ = false;
};

}  // namespace cashdesk
