#pragma once
// What both postings share about a posting that did not end: the fiscal
// driver as the settings make it, and the resume of the posting record at
// a start (and the touch window's timer): a sale booked and not published
// is published, one that printed a receipt and was not booked is booked
// once, and one that printed nothing leaves nothing behind.
#include "platform/db/connection.h"
#include "platform/fiscal/fiscaldriver.h"
#include "sale/postingrecord.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace sale {

// The program's fiscal printer: the emulator with its tape in the program folder.
std::unique_ptr<platform::fiscal::FiscalPrinterDriver> MakeFiscalDriver();

// Held while a posting runs, so that the touch window's timer (which a box
// of the posting lets run) leaves its record alone.
class PostingScope {
public:
    PostingScope();
    ~PostingScope();
    PostingScope(const PostingScope&) = delete;
    PostingScope& operator=(const PostingScope&) = delete;
};
bool PostingRuns();

// The working database holds the sale: its check or order is no longer the
// open one (the posting's commit replaced it by a new one).
bool IsCommitted(platform::db::Connection& c, const PostingRecord& r);
// A shop check no longer open and without its shift documents: the cashier
// cleared it after a failed posting; nothing of it is booked.
bool IsAbandoned(platform::db::Connection& c, const PostingRecord& r);

// Receipts intended and not marked printed, decided by the printer's
// answer: one left open is cancelled (not printed); one the printer closed
// after the mark is marked printed. False when the printer cannot answer.
bool DecideReceipts(PostingRecord& r, platform::fiscal::FiscalPrinterDriver* printer);

// The ".tmp" exchange files and staged hand-over files the record names,
// and nothing else, removed.
void RemoveStaged(const PostingRecord& r);

// Gives each exchange file still under ".tmp" its ".grr" name; the paths
// named now.
QStringList PublishExchangeFiles(const PostingRecord& r);

enum class Resumed {
    Nothing,    // no record
    Cleaned,    // a posting that handed out nothing: its files removed
    Completed,  // a booked sale: its files named, its hand-over files queued, its journal lines written
    Finished,   // a sale with a receipt out: booked now
    Kept,       // left as it is: the record stays (see the hooks)
};

struct ResumeHooks {
    platform::fiscal::FiscalPrinterDriver* printer = nullptr;
    // Books a sale that printed a receipt and was not booked, the marks
    // carried; true when it is booked. Empty: such a record is kept.
    std::function<bool(PostingRecord&)> book;
};

// Finishes or cleans up the record left by an earlier posting. Throws when
// the record or the database cannot be read; the record then stays.
Resumed ResumePosting(platform::db::Connection& c, const ResumeHooks& hooks);

}  // namespace sale
