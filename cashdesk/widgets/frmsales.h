#pragma once
// The shift's checks: each check a row that opens onto its lines, and the
// duplicate slip of the current check.
#include "cashdesk/sales.h"

#include <QDialog>
#include <QPersistentModelIndex>

class QPushButton;
class QTableView;
class QTreeView;

namespace cashdesk {

class SalesTree;

class frmSales : public QDialog {
    Q_OBJECT
public:
    explicit frmSales(QWidget* parent = nullptr);
    ~frmSales() override;

    QTreeView* SalesList;
    QTableView* TovarList;  // shown under the opened row
    QPushButton* cmdPrint;
    QPushButton* cmdCancel;

    ShiftChecks& checks() { return checks_; }
    int currentRow() const;
    // Opens a row with its expand mark, as a click on it does.
    void openRow(int row);

public Q_SLOTS:
    void cmdPrint_Click();
    void cmdCancel_Click();

private:
    void SalesList_BeforeOpen(const QModelIndex& index);
    void currentChanged();
    void detachLines();

    ShiftChecks checks_;
    SalesTree* tree_;
    int openRow_ = -1;
    QPersistentModelIndex openChild_;
};

}  // namespace cashdesk
