#pragma once
// The open check of the cashier window without the window: what a typed,
// scanned, weighed or key-bound code becomes, the fill of a new line, quantity
// changes, deletions, the journal lines of every change, the total, a new
// check, clearing the check and re-pricing after a discount card.
#include "cashier/checkgrid.h"

#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace cashier {

// The barcode row found for a code, letter case ignored: "%", "_", "[" and
// "\" typed in it match only themselves and the last character (the check
// digit) is never compared; of several rows the stored code equal to the
// typed one, then the lowest number.
platform::db::Recordset FindBarcodeRow(const QString& code);
// The stock batches of the goods at the given points: the largest stock first.
platform::db::Recordset FindStockBatches(int tovarNumber, const QList<int>& points);
// A typed quantity: "." or the regional separator as the point, nothing else
// around it but blanks; nothing when it is no number.
std::optional<double> ReadQuantity(const QString& text);
// Blanks (U+0020 only) removed at both ends.
QString TrimBlanks(const QString& text);

class SalesCheck : public CheckGridEvents {
public:
    // `timer` is the window's Timer1 and `rebindGrid` its RebindGrid; without
    // them the check keeps its own.
    explicit SalesCheck(CheckGrid& grid, QTimer* timer = nullptr, bool* rebindGrid = nullptr);
    ~SalesCheck() override;

private:
    bool ownRebindGrid_ = false;

public:
    // Shared by the window's parts.
    double NewLineKol = 0;
    int NewLineTovarCode = 0;
    bool& RebindGrid;
    double CheckTotal = 0;
    QTimer& Timer1;

    // What the window shows of the check.
    struct Header {
        QString point2_name, articl_name, nakl_number, user_name, skidka;
    };
    Header header;
    QString RedSumma = QStringLiteral("0,00");
    std::function<void()> shownChanged;  // header or RedSumma changed
    std::function<void()> focusGrid;

    CheckGrid& grid() { return grid_; }

    void CreateNewGIN();
    // Another part (the posting) has put a new check in place: the header is
    // read again and shown.
    void checkReplaced();
    void PoluchCalc();
    void perech_AfterUpdate();
    void Timer1_Timer();
    void btnClear_Click();
    // The re-pricing after the discount card window has closed.
    void repriceByCard();

    // The grid's events.
    void BeforeColEdit(int colIndex, bool& cancel) override;
    void BeforeColUpdate(int colIndex, const QVariant& oldValue, bool& cancel) override;
    void AfterColUpdate(int colIndex) override;
    void BeforeUpdate(bool& cancel) override;
    void AfterUpdate() override;
    void BeforeDelete(bool& cancel) override;
    void AfterDelete() override;
    void RowColChange(int lastRow, int lastCol) override;
    void UnboundColumnFetch(int bookmark, int colIndex, QVariant& value) override;
    void KeyUp(int keyCode, int shift) override;

private:
    struct JournalLine {
        QString user, document, client;
        QString event, barcode, goods, quantity, price, last;
    };

    CheckGrid& grid_;
    std::unique_ptr<QTimer> ownTimer_;
    QMetaObject::Connection timerConnection_;
    bool locked_ = false;
    std::optional<JournalLine> pendingJournal_;

    void lock();
    void unlock();
    void barcodeCheck(int col, const QVariant& oldValue, bool& cancel);
    void quantityCheck(int col, bool& cancel);
    void refuse(bool& cancel, const QString& message = {}, const QString& title = {});
    bool newCheck();
    JournalLine journalOfCurrentRow(const QString& event, const QString& last = {}) const;
    JournalLine journalContext() const;
    static void write(const JournalLine& line);
    QString AskDeleteReason();
    void notify();
    void fillHeader();
};

}  // namespace cashier
