// The posting record as a later start reads it: whole, with its marks, and
// with a last line cut short by a power cut.
#include "core/program.h"
#include "fixtures/program_folder.h"
#include "platform/text/textfile.h"
#include "core/program.h"
#include "sale/inchk.h"
#include "sale/postingrecord.h"
#include "sale/resume.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(PostingRecord, ReadsBackWhatWasWrittenAndMarkedAndIgnoresACutLine) {
    ProgramFolder folder;
    sale::PostingRecord r;
    r.id = sale::NewPostingId();
    r.front = "restaurant";
    r.check = 1024;
    r.fiscal = true;
    r.cashier = 3;
    r.files = {folder.path("grr dir/GIN1024_3_140211_1"), folder.path("grr dir/GIN1024_3_140211_2")};
    r.receipts = {2};
    r.handovers = {folder.path("in_chk_" + r.id + "_1.txt.tmp")};
    r.journal = folder.path("jrn/2011-02-14_3.csv");
    sale::WriteRecord(r);
    sale::MarkIntended(r, 2, 41);
    sale::MarkPrinted(r, 2, 42);
    sale::MarkIntended(r, 1, 42);
    platform::text::appendLines(sale::RecordPath(), {"printed 1"});  // cut before its number

    const std::optional<sale::PostingRecord> back = sale::ReadRecord();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id, r.id);
    EXPECT_EQ(back->front, "restaurant");
    EXPECT_EQ(back->check, 1024);
    EXPECT_TRUE(back->fiscal);
    EXPECT_EQ(back->cashier, 3);
    EXPECT_EQ(back->files, r.files);  // paths with blanks whole
    EXPECT_EQ(back->receipts, r.receipts);
    EXPECT_EQ(back->handovers, r.handovers);
    EXPECT_EQ(back->journal, r.journal);
    EXPECT_EQ(back->printed, (QMap<int, qint64>{{2, 42}}));
    EXPECT_EQ(back->undecided(), QList<int>{1});  // the printer decides it

    // Rewritten whole (a retry carries the marks), then closed.
    sale::WriteRecord(*back);
    EXPECT_EQ(sale::ReadRecord()->printed, back->printed);
    sale::CloseRecord();
    EXPECT_FALSE(sale::ReadRecord());
    EXPECT_FALSE(QFile::exists(sale::RecordPath()));
}

TEST(PostingRecord, AFirstLineCutShortNamesNothing) {
    ProgramFolder folder;
    platform::text::appendLines(sale::RecordPath(), {"posting 0123"});
    EXPECT_FALSE(sale::ReadRecord());
}

}  // namespace

namespace {

// Whichever front starts, a record is finished the same way: a restaurant's
// booked order gets its file named and its hand-over queued even when the
// shop starts; a shop check cleared without its booking leaves nothing.
TEST(PostingResume, AnyFrontFinishesAnyRecord) {
    struct Case {
        const char* front;
        sale::Resumed resumed;
        bool named;
    };
    for (const Case& c : {Case{"restaurant", sale::Resumed::Completed, true}, Case{"shop", sale::Resumed::Cleaned, false}}) {
        SCOPED_TRACE(c.front);
        ProgramFolder folder;
        folder.installShippedWorkingDb();
        folder.exec("ShopTmp.mdb", "delete from nakl; delete from nakl_arh");
        folder.openLocal();
        const sale::InChkQueue queue(folder.path());
        sale::PostingRecord r;
        r.id = sale::NewPostingId();
        r.front = c.front;
        r.check = 999;  // no longer open
        r.files = {folder.path("GIN999_3_140211_1")};
        if (r.front == "restaurant") r.handovers = {queue.stagedPath(r.id, 1)};
        sale::WriteRecord(r);
        platform::text::writeFileAtomic(r.files[0] + ".tmp", {"1"});
        for (const QString& h : r.handovers) sale::InChkQueue::stage(h, {"header", "line"});

        EXPECT_EQ(sale::ResumePosting(core::LocalConnection(), {}), c.resumed);
        EXPECT_FALSE(QFile::exists(r.files[0] + ".tmp"));
        EXPECT_EQ(QFile::exists(r.files[0] + ".grr"), c.named);
        EXPECT_EQ(queue.waiting().size(), c.named ? 1 : 0);
        EXPECT_FALSE(QFile::exists(sale::RecordPath()));
    }
}

}  // namespace
