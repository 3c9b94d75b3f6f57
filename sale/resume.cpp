/*
 * Settles what an interrupted posting left behind, using the posting record, the database and the
 * fiscal printer as its three witnesses. ResumePosting asks the database first: a booked sale has
 * its remaining files published, while for an unbooked one the printer decides whether a receipt
 * came out, and so whether to clean up or to book. The record is removed only after the work it
 * describes, so a death in between leads to the same steps again, and these skip what is already
 * done.
 */
#include "sale/resume.h"

#include "core/program.h"
#include "platform/db/recordset.h"
#include "platform/error.h"
#include "platform/fiscal/emulator.h"
#include "platform/text/textfile.h"
#include "sale/inchk.h"
#include "sale/salejournal.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace sale {

namespace text = platform::text;

namespace {
// A count and not a flag, so that an inner scope ending does not hide an outer one still running.
int postingsRunning = 0;
}

std::unique_ptr<platform::fiscal::FiscalPrinterDriver> MakeFiscalDriver() {
    return std::make_unique<platform::fiscal::FiscalEmulator>(core::programPath());
}

PostingScope::PostingScope() { ++postingsRunning; }
PostingScope::~PostingScope() { --postingsRunning; }
bool PostingRuns() { return postingsRunning > 0; }

namespace {

qint64 countOf(platform::db::Connection& c, const QString& sql, qint64 check) {
    platform::db::Recordset rs;
    rs.open(sql, c, {check});
    // A count query returns one row even when nothing matches, so the value is read without
    // testing for the end.
    return rs.value(QStringLiteral("n")).toLongLong();
}

}  // namespace

bool IsCommitted(platform::db::Connection& c, const PostingRecord& r) {
    return countOf(c, QStringLiteral("select count(*) as n from nakl where nakl_number=?"), r.check) == 0;
}

bool IsAbandoned(platform::db::Connection& c, const PostingRecord& r) {
    // This has meaning only once IsCommitted is true: a check still open has no shift documents
    // yet either. A restaurant record is never taken as abandoned.
    return r.front == u"shop" &&
           countOf(c, QStringLiteral("select count(*) as n from nakl_arh where nakl_number_master=?"), r.check) == 0;
}

bool DecideReceipts(PostingRecord& r, platform::fiscal::FiscalPrinterDriver* printer) {
    const QList<int> points = r.undecided();
    if (points.isEmpty()) return true;
    if (!printer) return false;
    try {
        if (printer->FpConnected() == 0) return false;
        // The status is read before any cancelling, and the loop judges by this first answer.
        const platform::fiscal::FiscalPrinterDriver::ReceiptStatus status = printer->FpReceiptStatus();
        if (status.open) printer->FpCancelReceipt();
        for (int point : points) {
            const qint64 before = r.intended.value(point);
            // Receipts go one after the other, each marked before the next
            // begins: only the last intended one can be undecided.
            if (!status.open && status.lastClosed > before) MarkPrinted(r, point, before + 1);
            else r.intended.remove(point);
        }
    } catch (const std::exception&) {
        // Without an answer from the printer nothing may be assumed, so the caller keeps the
        // record and a later attempt asks again.
        return false;
    }
    return true;
}

void RemoveStaged(const PostingRecord& r) {
    // Results are ignored: a file never created, or removed by an earlier attempt, is no obstacle.
    for (const QString& base : r.files) ::unlink(QFile::encodeName(base + QStringLiteral(".tmp")).constData());
    for (const QString& h : r.handovers) ::unlink(QFile::encodeName(h).constData());
}

QStringList PublishExchangeFiles(const PostingRecord& r) {
    QStringList named;
    for (const QString& base : r.files) {
        const QString tmp = base + QStringLiteral(".tmp");
        if (!QFileInfo::exists(tmp)) continue;  // named before
        text::commitTemp(tmp, base + QStringLiteral(".grr"), false);
        named << base + QStringLiteral(".grr");
    }
    // The renames are made lasting by one sync after the loop, on the folder of the first file
    // named.
    if (!named.isEmpty()) text::syncFolder(QFileInfo(named.first()).absolutePath());
    return named;
}

Resumed ResumePosting(platform::db::Connection& c, const ResumeHooks& hooks) {
    std::optional<PostingRecord> found = ReadRecord();
    if (!found) {
        // A record cut before its first line named nothing yet.
        if (QFileInfo::exists(RecordPath())) CloseRecord();
        return Resumed::Nothing;
    }
    PostingRecord& r = *found;
    // The database decides, not the record's own "committed" line, which is missing if the process
    // died between the commit and the mark.
    const bool committed = IsCommitted(c, r);
    if (committed && IsAbandoned(c, r)) {
        // The check went without its booking (cleared by the cashier).
        RemoveStaged(r);
        // The record goes last, since it alone names the files to remove.
        CloseRecord();
        return Resumed::Cleaned;
    }
    if (committed) {
        const QStringList named = PublishExchangeFiles(r);
        const InChkQueue queue(core::programFolder());
        for (const QString& h : r.handovers) queue.publish(h);
        // The journal comes after the renames because it needs the list of files that were named
        // just now.
        if (r.front == u"shop") CompleteSaleJournal(c, r, named);
        CloseRecord();
        return Resumed::Completed;
    }
    if (!DecideReceipts(r, hooks.printer)) return Resumed::Kept;
    // One printed receipt is enough to rule out cleaning up: the sale must then be booked.
    if (!r.anyPrinted()) {
        RemoveStaged(r);
        CloseRecord();
        return Resumed::Cleaned;
    }
    if (!hooks.book) return Resumed::Kept;
    // The hook gets the record with the printer's decisions in it. Unlike the cleaned and
    // completed endings, this one does not remove the record here.
    return hooks.book(r) ? Resumed::Finished : Resumed::Kept;
}

}  // namespace sale
