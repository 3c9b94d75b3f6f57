// A posting fails at any single step: a database statement, a file
// operation or a printer command. It ends booked exactly once or not at all,
// and a retry after a restart completes it without booking, publishing or
// printing anything twice.
#include "posting_world.h"
#include "support/fault_sweep.h"
#include "sale/postingrecord.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kReceiptKept = "Фискальный чек напечатан, но чек не проведен. Проведите этот чек еще раз: уже "
                             "напечатанный фискальный чек повторно не печатается.";

bool shown(const PostingWorld& w, const QString& prefix) {
    for (const Message& m : w.dialogs.shown)
        if (m.text.startsWith(prefix)) return true;
    return false;
}

int journalSales(const PostingWorld& w) {
    int n = 0;
    for (const QString& line : w.journal())
        n += line.contains(";Утв. по ");
    return n;
}

class PostingFaults : public ::testing::Test {
protected:
    std::unique_ptr<PostingWorld> w;
    PostingWorld::State before, after;
    bool bothFiscal = false;
    int runs = 0, unbooked = 0, booked = 0, printedUnbooked = 0, publishedLater = 0;

    void arrange() {
        w.reset();  // the old world first: it restores the process state
        w = std::make_unique<PostingWorld>();
        if (bothFiscal) w->local("update point_access set fiscal_print=1");
        w->dialogs.lenient = true;  // every question takes its default, Yes
        before = w->state();
    }
    void act() { w->posting->btnApproveFiscal_Click(); }

    bool isPrefix(const QList<QStringList>& part, const QList<QStringList>& whole) const {
        return part.size() <= whole.size() && whole.mid(0, part.size()) == part;
    }

    void check(const SweepStep& step) {
        const PostingWorld::State s = w->state();
        if (step.failAt == 0) {
            after = s;
            ASSERT_EQ(after.receipts.size(), bothFiscal ? 2 : 1);
            ASSERT_EQ(after.files.size(), 2);
            ASSERT_FALSE(after.pending);
            return;
        }
        ++runs;
        EXPECT_TRUE(step.tripped);
        if (s.db == before.db) {
            // Nothing booked and nothing handed on; a receipt already printed is on record.
            ++unbooked;
            EXPECT_TRUE(s.files.isEmpty());
            EXPECT_EQ(journalSales(*w), 0);
            EXPECT_TRUE(isPrefix(s.receipts, after.receipts));
            if (!s.receipts.isEmpty()) {
                ++printedUnbooked;
                EXPECT_TRUE(s.pending);
                EXPECT_TRUE(shown(*w, kReceiptKept));
            }
        } else {
            ++booked;
            EXPECT_EQ(s.db, after.db);
            EXPECT_EQ(s.receipts, after.receipts);
            // A file not yet published waits complete under its ".tmp" name.
            for (auto it = after.files.begin(); it != after.files.end(); ++it) {
                if (s.files.value(it.key()) == it.value()) continue;
                QString tmp = it.key();
                tmp.replace(".grr", ".tmp");
                EXPECT_EQ(s.files.value(tmp), it.value()) << it.key().toStdString();
                EXPECT_TRUE(s.pending);
                EXPECT_TRUE(shown(*w, "Чек проведен, но файл обмена не удалось сохранить:"));
                ++publishedLater;
            }
        }

        // The program starts again and the cashier posts once more.
        w->newPosting();
        w->posting->btnApproveFiscal_Click();
        EXPECT_EQ(w->state(), after);
        // The journal takes the posting's lines together, once, or (when it cannot be written) not at all.
        EXPECT_TRUE(journalSales(*w) == 4 || journalSales(*w) == 0) << journalSales(*w);
    }

    int sweep(std::function<platform::FaultSeam&()> seam) {
        FaultSweep sweep;
        sweep.arrange = [this] { arrange(); };
        sweep.seam = std::move(seam);
        sweep.act = [this] { act(); };
        sweep.check = [this](const SweepStep& s) { check(s); };
        return sweep.run();
    }
};

TEST_F(PostingFaults, EveryDatabaseStatement) {
    const int n = sweep([]() -> platform::FaultSeam& { return core::LocalConnection().faults(); });
    EXPECT_GT(n, 20);
    EXPECT_GT(unbooked, 0);
    EXPECT_EQ(printedUnbooked, 1);  // the commit itself, after the receipt
}

TEST_F(PostingFaults, EveryFileOperation) {
    const int n = sweep([]() -> platform::FaultSeam& { return platform::context().fileSeam; });
    EXPECT_GT(n, 20);
    EXPECT_GT(unbooked, 0);
    EXPECT_GT(booked, 0);
    EXPECT_EQ(publishedLater, 2);  // the rename of each of the two files
}

TEST_F(PostingFaults, EveryPrinterCommand) {
    const int n = sweep([this]() -> platform::FaultSeam& { return w->device->seam; });
    EXPECT_EQ(n, 7);  // FpConnected, the receipt count, BegChk, two sales, the payment, EndChk
    EXPECT_EQ(unbooked, 7);
}

TEST_F(PostingFaults, EveryPrinterCommandOfTwoFiscalPoints) {
    bothFiscal = true;
    sweep([this]() -> platform::FaultSeam& { return w->device->seam; });
    EXPECT_EQ(printedUnbooked, 5);  // each of the second receipt's five commands
}

TEST_F(PostingFaults, TheSecondReceiptFailingLeavesTheFirstOnRecordAndTheRetryPrintsOnlyTheSecond) {
    bothFiscal = true;
    arrange();
    w->dialogs.lenient = false;
    // FpConnected, the first receipt's five commands, then the second's up to its EndChk.
    w->dialogs.expect("Утвердить чек как фискальный?", Answer::Yes)
        .expect("Нет связи с фискальным регистратором ErrorCommand = ")
        .expect({kReceiptKept, "Brovenal", Buttons::OK, Icon::Critical}, Answer::OK);
    w->device->seam.failAt(11, platform::Fault{platform::fiscal::fperr::NO_LINK,
                                               "Нет связи с фискальным регистратором"});
    act();
    ASSERT_TRUE(w->dialogs.done());
    EXPECT_EQ(w->state().db, before.db);
    ASSERT_EQ(w->receipts().size(), 1);
    EXPECT_TRUE(w->receipts()[0][1].startsWith("Sale 5001 12.50 0.750"));
    EXPECT_TRUE(platform::text::readLines(w->tapePath()).contains("Cancel"));
    EXPECT_TRUE(w->folder.lastErrorRecord().contains("Form1: btnApprove_click - создание фискального чека "));

    // The cashier presses F2 this time: a check whose receipt is out is booked fiscal all the same.
    w->dialogs.expect("Утвердить чек как фискальный?", Answer::Yes);
    w->posting->btnApprove_Click();
    const QList<QStringList> receipts = w->receipts();
    ASSERT_EQ(receipts.size(), 2);
    EXPECT_TRUE(receipts[1][1].startsWith("Sale 5003 10.12 0.334"));
    EXPECT_EQ(w->rows("select point1_number, fiscal_document from nakl_arh"), PostingWorld::lines({"1|true", "2|true"}));
    EXPECT_EQ(w->rows("select next_doc_number from settings"), "42");
    EXPECT_FALSE(w->pendingFile());
}

// A posting died between its record's "intended" mark and the mark of the
// receipt's end: the printer's answer decides, at the start, whether the
// receipt is out (the check is booked without printing it again), was left
// open (cancelled, the posting leaves nothing) or cannot be known (the check
// stays open, with its record, for a posting once the printer answers).
TEST(PostingResume, AReceiptNeverMarkedIsDecidedByThePrinter) {
    enum class Device { ClosedIt, LeftItOpen, Deaf };
    for (const Device device : {Device::ClosedIt, Device::LeftItOpen, Device::Deaf}) {
        SCOPED_TRACE(int(device));
        PostingWorld w;
        w.dialogs.lenient = true;
        const QString grr = w.folder.path("grr") + "/GIN1024_7_280110_";
        sale::PostingRecord r;
        r.id = sale::NewPostingId();
        r.front = "shop";
        r.check = 1024;
        r.fiscal = true;
        r.cashier = 7;
        r.files = QStringList{grr + "1", grr + "2"};
        r.receipts = {2};
        sale::WriteRecord(r);
        sale::MarkIntended(r, 2, 0);
        for (const QString& base : r.files) platform::text::writeFileAtomic(base + ".tmp", {"partial"});
        QString answer;
        w.device->FpCommand("BegChk", 0, "", answer);
        if (device == Device::ClosedIt) {
            QString name = "Чай", none, unit = "шт";
            w.device->FpSale(5004, 24, 1, 1, 1, 1, name, none, unit);
            w.device->FpPayment(0, 24);
            w.device->FpCommand("EndChk", 0, "", answer);
        }
        if (device == Device::Deaf) w.device->emu.setConnected(false);

        const bool newCheck = w.posting->resumePending();
        const QString boxes = describe(w.dialogs.shown.value(0));
        switch (device) {
        case Device::ClosedIt:
            EXPECT_TRUE(newCheck);
            EXPECT_EQ(w.rows("select point1_number, fiscal_document from nakl_arh"), PostingWorld::lines({"1|false", "2|true"}));
            EXPECT_EQ(w.receipts().size(), 1);  // not printed again
            EXPECT_EQ(PostingWorld::lines(w.exchangeFiles()), PostingWorld::lines({"GIN1024_7_280110_1.grr", "GIN1024_7_280110_2.grr"}));
            EXPECT_TRUE(boxes.contains("Проведение чека № 1024 было прервано после печати фискального чека")) << boxes.toStdString();
            EXPECT_FALSE(w.pendingFile());
            break;
        case Device::LeftItOpen:
            EXPECT_TRUE(newCheck);
            EXPECT_EQ(platform::text::readLines(w.tapePath()).last(), "Cancel");
            EXPECT_EQ(w.rows("select count(*) from nakl_arh"), "0");
            EXPECT_TRUE(w.exchangeFiles().isEmpty());  // the ".tmp" it named, removed
            EXPECT_TRUE(w.dialogs.shown.isEmpty());
            EXPECT_FALSE(w.pendingFile());
            break;
        case Device::Deaf:
            EXPECT_FALSE(newCheck);
            EXPECT_TRUE(boxes.contains("фискальный регистратор не ответил, напечатан ли фискальный чек")) << boxes.toStdString();
            EXPECT_EQ(w.rows("select nakl_number from nakl"), "1024");
            EXPECT_EQ(w.exchangeFiles().size(), 2);
            EXPECT_TRUE(w.pendingFile());
            break;
        }
    }
}

// The same receipt found by the cashier's next posting (F2 this time): out,
// so the check is booked fiscal and the receipt is not printed again.
TEST(PostingResume, ThePostingAfterAReceiptNeverMarkedBooksItFiscal) {
    PostingWorld w;
    w.dialogs.lenient = true;
    sale::PostingRecord r;
    r.id = sale::NewPostingId();
    r.front = "shop";
    r.check = 1024;
    r.cashier = 7;
    r.receipts = {2};
    sale::WriteRecord(r);
    sale::MarkIntended(r, 2, 0);
    QString answer, name = "Чай", none, unit = "шт";
    w.device->FpCommand("BegChk", 0, "", answer);
    w.device->FpSale(5004, 24, 1, 1, 1, 1, name, none, unit);
    w.device->FpPayment(0, 24);
    w.device->FpCommand("EndChk", 0, "", answer);

    w.posting->btnApprove_Click();
    EXPECT_EQ(w.rows("select point1_number, fiscal_document from nakl_arh"), PostingWorld::lines({"1|false", "2|true"}));
    EXPECT_EQ(w.rows("select rest_kassa_fiscal from point_access where point_number=2"), "227.37780125");
    EXPECT_EQ(w.receipts().size(), 1);
    EXPECT_FALSE(w.pendingFile());
}

// The exchange file's steps report with the places of the posting's steps:
// its beginning as the posting's own, its lines as the filling of the checks.
TEST(PostingPlaces, AnExchangeFolderThatIsGoneFailsTheBeginningOfTheFile) {
    PostingWorld w;
    w.dialogs.lenient = true;
    QDir(w.folder.path("grr")).removeRecursively();
    w.posting->btnApproveFiscal_Click();
    EXPECT_TRUE(w.folder.lastErrorRecord().startsWith("Where:\tForm1: btnApprove_click\r\n"))
        << w.folder.lastErrorRecord().toStdString();
    EXPECT_EQ(w.rows("select count(*) from nakl_arh"), "0");
    EXPECT_FALSE(w.pendingFile());
}

}  // namespace
