#pragma once
// The shift's checks: one row per check with its total, the lines of an
// opened check, and the duplicate of its slip.
#include "cashdesk/recordsetgrid.h"

#include <memory>

namespace cashdesk {

// Columns of `SalesList` and of `TovarList`.
namespace SalesColumn {
constexpr int Number = 0, Date = 1, Time = 2, Sum = 3, Buyer = 4, BuyerName = 5;
}
namespace TovarColumn {
constexpr int Barcode = 0, Name = 1, Kol = 2, Price = 3, Summa = 4, Point = 5, PointName = 6;
}

// The checks of the shift, ordered by check number.
platform::db::Recordset OpenSalesData();
// The lines of one check, of every trading point.
platform::db::Recordset OpenTovarData(const QVariant& checkNumber);
// The records of the duplicate slip of one check.
platform::db::Recordset OpenDuplicateSlipData(const QVariant& checkNumber);

// The logic of the window `frmSales`, without the window.
class ShiftChecks {
public:
    ShiftChecks();

    void Form_Load();
    RecordsetGrid& SalesList() { return *sales_; }
    RecordsetGrid& TovarList() { return *tovar_; }
    // A row being opened: its lines into TovarList.
    void SalesList_BeforeOpen(int row);
    // The duplicate slip of a row can be printed: the row holds a check number.
    bool canPrint(int row) const;
    void cmdPrint_Click(int row);

private:
    std::unique_ptr<RecordsetGrid> sales_, tovar_;
};

}  // namespace cashdesk
