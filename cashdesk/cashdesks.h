#pragma once
// The cash desks: every served trading point with its fiscal and non-fiscal
// desk, the cash put in and taken out, and the journal line of each movement.
#include "cashdesk/recordsetgrid.h"
#include "cashdesk/shift.h"
#include "platform/db/connection.h"

#include <QString>
#include <memory>

namespace cashdesk {

enum class Booking { Booked, Insufficient };

// Books one cash movement as one unit: the shift document and the desk's new
// balance commit together, or nothing is stored. A cash out is refused when
// the balance read in the same transaction (Null as 0) less the amount, in
// cents, falls below -0.01. Throws platform::Error on any failure.
Booking BookCashMovement(platform::db::Connection& c, double sum, bool fiscal, int pointNumber, NaklType type,
                         int userNumber);

// The amount typed into a cash button's input box: a whole or two-decimal
// amount ("," or "." as the point), else 0.
double CashAmount(const QString& answer);

// The four cash buttons of the window.
enum class CashButton { Command3, Command4, Command5, Command6 };

struct CashButtonTexts {
    bool fiscal;
    NaklType type;
    QString prompt, title, success, failure, tail;
};
const CashButtonTexts& cashButtonTexts(CashButton b);

// Grid columns of `KassaGrid`.
namespace KassaColumn {
constexpr int Name = 0, Fiscal = 1, NonFiscal = 2, Total = 3, FiscalPrint = 4, State = 5, Point = 6;
}

// The logic of the cash desks window, without the window.
class CashDesks {
public:
    CashDesks();

    // Form_Load: reads the trading points.
    void Form_Load();
    RecordsetGrid& grid() { return *grid_; }
    int rowCount() const { return grid_->rowCount(); }
    int pointNumber(int row) const;

    // KassaGrid_RowColChange: the fiscal desk's buttons exist for a point with a fiscal printer.
    bool fiscalButtonsEnabled(int row) const;

    // One cash button on the grid's row: the amount, the booking, the messages, the journal.
    void cashMovement(CashButton b, int row);
    bool Nakl_arh_add_data(double sum, bool fiscal_document, int point_number, std::uint8_t nakl_type);
    // Re-reads the grid and writes the movement's journal line.
    void KassaJrn(int point_number, bool fiscal_document, bool cash_out, double sum);
    // Re-reads the balances (after a Z report).
    void reread();

    // The closing question of the cash-totals mode (True: close) and the journal line.
    bool Form_Unload();

private:
    QString unboundText(int column, const platform::db::Recordset& row) const;

    std::unique_ptr<RecordsetGrid> grid_;
    platform::db::Recordset KassaData;
};

}  // namespace cashdesk
