#pragma once
// Posting the open check (F2, F11): the guards and questions, then the whole
// booking of the check in one transaction of the working database, with the
// exchange files written under ".tmp" and the fiscal receipts printed before
// the commit and the files published after it. A posting is booked exactly
// once or not at all, and a retry of a check whose receipt was printed before
// a failed commit prints no second receipt.
//
// A posting that dies on the way is finished or cleaned up from its record
// (sale/postingrecord.h) by the next start, before the new check.
#include "platform/db/connection.h"
#include "platform/fiscal/fiscaldriver.h"
#include "platform/ui/clock.h"
#include "sale/postingrecord.h"
#include "sale/resume.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace cashier {

class CheckPosting {
public:
    using Driver = platform::fiscal::FiscalPrinterDriver;
    using DriverFactory = std::function<std::unique_ptr<Driver>()>;

    // What the cashier window does for a posting.
    struct Window {
        // Saves an edit of the check grid that is not yet saved; false when
        // saving failed. Empty: nothing is ever pending.
        std::function<bool()> savePendingEdit;
        // Shows the payment calculator with `summa` as the sum to pay and
        // gives MayApprovNakl after it. Empty: no payment, no posting.
        std::function<bool(const QString& summa)> approvePayment;
        // After a posting: the new check's header labels, the focus on the
        // grid, ListData re-read and the total refreshed.
        std::function<void()> newCheckShown;
        // The buyer's name as the window shows it. Empty: the back office's
        // name of the check's buyer.
        std::function<QString()> buyerCaption;
        // The back office's clock. Empty: GetServerDateTime.
        std::function<QDateTime()> serverTime;
    };

    // printer: the window's one driver, replaced on a reconnect by one from
    // makeDriver (also when there is none yet).
    CheckPosting(platform::db::Connection& connection, std::unique_ptr<Driver>& printer, DriverFactory makeDriver,
                 platform::ui::Clock& clock);
    ~CheckPosting();
    CheckPosting(const CheckPosting&) = delete;
    CheckPosting& operator=(const CheckPosting&) = delete;

    Window window;

    // The posting; no result. Errors are shown and reported here.
    void btnApprove_Click();
    // Marks the check fiscal, saves the header, then posts.
    void btnApproveFiscal_Click();

    // The start's resume, before its new check: finishes or cleans up what
    // an earlier posting left. False when a check must stay open (its
    // receipt is out or perhaps out, and it could not be booked now).
    bool resumePending();

private:
    struct Plan;
    struct PointPlan;

    enum class Stop { Done, Abort };
    void post(bool fiscalButton);
    Stop prepare(qint64& check, bool fiscalButton);
    void book(qint64 check);
    bool book(qint64 check, sale::PostingRecord* carried, int cashier);
    sale::Resumed resume(bool atStart);
    QList<QStringList> journalRows(const Plan& plan, const QStringList& named) const;
    void abort(qint64 check);
    void setFiscalMark(qint64 check, bool fiscal);
    bool reconnect();
    qint16 printerConnected();
    void printReceipt(const PointPlan& p, sale::PostingRecord& record, std::optional<qint64>& lastClosed);
    void afterBooking(Plan& plan, bool recorded);
    void journal(const QString& user, const QString& document, const QString& event, const QString& client,
                 const QString& barcode = {}, const QString& goods = {}, const QString& quantity = {},
                 const QString& price = {});
    QString buyerName(int buyer);

    platform::db::Connection& c_;
    std::unique_ptr<Driver>& printer_;
    DriverFactory makeDriver_;
    platform::ui::Clock& clock_;
    std::optional<sale::PostingRecord> carried_;  // the record an earlier try of the open check left
    QString place_;
    bool storedMark_ = false;  // the check's stored fiscal mark, as the posting found it
    bool fiscal_ = false;      // the mark the posting books with
    bool receiptLeftOpen_ = false;  // a receipt whose cancel failed: cancelled before the next one
};

}  // namespace cashier
