// A posting fails at any single step: a database statement, a file
// operation or a printer command. It ends booked exactly once or not at all,
// and a retry after a restart completes it without booking, publishing or
// printing anything twice.
#include "posting_world.h"
#include "support/fault_sweep.h"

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

}  // namespace
