// A posting killed at any step, then the program started again on the same
// folder, each in a process of its own: every sale booked once or not at
// all, its files published once, each receipt printed once, each hand-over
// file in the fiscal folder once, the journal lines of a booked sale once.
#include "cashier/posting_world.h"
#include "crash_child.h"
#include "platform/fiscal/emulator.h"
#include "restaurant/posting.h"
#include "restaurant/restaurant_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Runs postings and program starts in child processes of this same executable and compares what
// they leave on disk with two reference ends: one never posted, one posted without a break. A
// first posting with step 0 counts the steps; the loops then make a fresh folder for each step,
// let the child die there, run a start and compare. Parent and child share only the folder and the
// exit code, so the fixtures close both database connections before a child runs. child() gives
// that exit code, or -1, which equals neither 0 nor kCrashed.
int child(const QStringList& args) {
    QProcess p;
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments(QStringList{"--child"} + args);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start();
    // A hanging child would stall the whole run, so it gets 60000 ms. One that could not be
    // started also ends here, as waitForFinished() fails for it.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    // A child ended by a signal gives -1, so a real fault in it is not taken for the planned death
    // with kCrashed.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A missing file or a text that is no number gives 0, which the callers' lower bounds reject.
// Posting and start count into the same file, so read it before the next child runs.
int countedSteps(const QString& folder) {
    QFile f(folder + "/steps.txt");
    return f.open(QIODevice::ReadOnly) ? f.readAll().toInt() : 0;
}

// Counts lines, not occurrences: contains() adds 0 or 1 per line. A journal that does not exist
// counts as 0.
int linesWith(const QString& path, const QString& part) {
    if (!QFileInfo::exists(path)) return 0;
    int n = 0;
    for (const QString& l : platform::text::readLines(path)) n += l.contains(part);
    return n;
}

QString shownText(const QString& folder) {
    QFile f(folder + "/shown.txt");
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// ---- the shop ----

struct ShopCase {
    const char* name;
    bool f11;
    const char* lines;  // nullptr: two lines at each of points 1 and 2
    const char* extra;  // SQL after the world is made
    int receipts;       // of the booked sale
};

void PrintTo(const ShopCase& c, std::ostream* os) { *os << c.name; }

// One end of a run as a single value. The defaulted == compares every member, so a field added
// here tightens all the comparisons at once.
struct ShopEnd {
    PostingWorld::State state;
    int saleLines = 0, savedFiles = 0;
    bool receiptOpen = false, record = false;
    bool operator==(const ShopEnd&) const = default;
};

ShopEnd ShopCrashEnd(const PostingWorld& w) {
    ShopEnd e;
    e.state = w.state();
    // The open check's number counts the starts (each makes a new check); the rest must match.
    const std::string query = "sum_rozn from nakl\n";
    // The text from the end of the query's line to the next '|' becomes "N": "7|12.5" and "8|12.5"
    // both turn into "N|12.5". Without this, an end after two starts could not equal one after a
    // single start.
    const size_t at = e.state.db.find(query);
    if (at != std::string::npos) {
        const size_t from = at + query.size();
        e.state.db.replace(from, e.state.db.find('|', from) - from, "N");
    }
    e.saleLines = linesWith(w.journalPath(), ";1024;Утв. по ");
    e.savedFiles = linesWith(w.journalPath(), ";1024;Сохранен файл:");
    e.receiptOpen = platform::fiscal::FiscalEmulator(w.folder.path()).state().receiptOpen;
    e.record = QFileInfo::exists(w.folder.path("posting_record.txt"));
    return e;
}

class ShopCrash : public ::testing::TestWithParam<ShopCase> {
protected:
    // Each call builds the same world from the test's parameter, which is what makes ends from
    // different runs comparable. The connections are closed last, since local() still needs one,
    // and before a child opens the same databases.
    std::unique_ptr<PostingWorld> world() const {
        const ShopCase& c = GetParam();
        auto w = c.lines ? std::make_unique<PostingWorld>(QString::fromUtf8(c.lines)) : std::make_unique<PostingWorld>();
        if (c.extra) w->local(c.extra);
        core::LocalConnection().close();
        core::MainConnection().close();
        return w;
    }
    static ShopEnd end(const PostingWorld& w) { return ShopCrashEnd(w); }
    const char* post() const { return GetParam().f11 ? "shop-f11" : "shop-f2"; }
};

TEST_P(ShopCrash, EveryStepThenTheStartBooksOnceOrNotAtAll) {
    ShopEnd unbooked, booked;
    {
        auto w = world();
        // The unposted reference gets a start too, so whatever a start itself changes is in both
        // references.
        ASSERT_EQ(child({"shop-start", w->folder.path(), "0"}), 0);
        unbooked = end(*w);
    }
    int n = 0;
    {
        auto w = world();
        ASSERT_EQ(child({post(), w->folder.path(), "0"}), 0);
        n = countedSteps(w->folder.path());
        ASSERT_EQ(child({"shop-start", w->folder.path(), "0"}), 0);
        booked = end(*w);
    }
    // A count of 0 would skip the loop below and let the test pass without one crash.
    ASSERT_GT(n, 20);
    ASSERT_EQ(booked.state.receipts.size(), GetParam().receipts);
    ASSERT_EQ(booked.saleLines, 4);
    // One file per point: the cases with lines of their own use point 2 alone, the default world
    // has lines at two points.
    ASSERT_EQ(booked.savedFiles, GetParam().lines ? 1 : 2);
    ASSERT_FALSE(booked.record);
    // Were the two references alike, an unbooked end would pass for a booked one.
    ASSERT_NE(booked.state.db, unbooked.state.db);

    int bookedRuns = 0, finishedByStart = 0;
    for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE(testing::Message() << "killed at step " << i << " of " << n);
        auto w = world();
        // Step i lies within the counted n, so the child has to die there; exit code 0 would mean
        // that the steps do not repeat from run to run.
        ASSERT_EQ(child({post(), w->folder.path(), QString::number(i)}), crashtest::kCrashed);
        ASSERT_EQ(child({"shop-start", w->folder.path(), "0"}), 0);
        const ShopEnd e = end(*w);
        if (e == booked) {
            ++bookedRuns;
            // Counts the runs in which the start told the user of the interrupted check, that is,
            // the bookings it completed itself.
            finishedByStart += shownText(w->folder.path()).contains("Проведение чека № 1024 было прервано");
        } else {
            EXPECT_EQ(e, unbooked) << "neither booked once nor left unbooked; exchange folder: "
                                   << w->exchangeFiles().join(", ").toStdString()
                                   << "; receipts " << e.state.receipts.size() << "; sale lines " << e.saleLines
                                   << "; file lines " << e.savedFiles << "; record " << e.record;
        }
    }
    EXPECT_GT(bookedRuns, 0);
    // Only the cases with receipts must show a booking finished by the start; F2 prints none and
    // is not held to it.
    if (GetParam().receipts > 0) EXPECT_GT(finishedByStart, 0);
}

// The start itself killed at each of its steps while it finishes a posting
// that died with one of its two receipts out; the next start finishes it.
TEST(ShopCrashTwice, TheStartThatFinishesAPostingMayDieAnywhereToo) {
    const auto world = [] {
        auto w = std::make_unique<PostingWorld>();
        w->local("update point_access set fiscal_print=1");
        core::LocalConnection().close();
        core::MainConnection().close();
        return w;
    };
    ShopEnd booked;
    int n = 0;
    {
        auto w = world();
        ASSERT_EQ(child({"shop-f11", w->folder.path(), "0"}), 0);
        n = countedSteps(w->folder.path());
        ASSERT_EQ(child({"shop-start", w->folder.path(), "0"}), 0);
        booked = ShopCrashEnd(*w);
    }
    // The first step at which the posting dies with one receipt out and nothing booked.
    int at = 0;
    // No start runs here, so the folder shows exactly what the dead posting left. The loop ends at
    // the first fitting step.
    for (int i = 1; i <= n && !at; ++i) {
        auto w = world();
        ASSERT_EQ(child({"shop-f11", w->folder.path(), QString::number(i)}), crashtest::kCrashed);
        if (w->receipts().size() == 1 && w->rows("select count(*) from nakl_arh") == "0") at = i;
    }
    // With at still 0 the children below would count their steps instead of dying.
    ASSERT_GT(at, 0);
    int m = 0;
    {
        auto w = world();
        ASSERT_EQ(child({"shop-f11", w->folder.path(), QString::number(at)}), crashtest::kCrashed);
        ASSERT_EQ(child({"shop-start", w->folder.path(), "0"}), 0);
        // The start ran last and with step 0, so the file now holds the start's own step count,
        // not the posting's.
        m = countedSteps(w->folder.path());
        ASSERT_EQ(ShopCrashEnd(*w), booked);
    }
    ASSERT_GT(m, 10);
    for (int j = 1; j <= m; ++j) {
        SCOPED_TRACE(testing::Message() << "the start killed at step " << j << " of " << m);
        auto w = world();
        ASSERT_EQ(child({"shop-f11", w->folder.path(), QString::number(at)}), crashtest::kCrashed);
        const int rc = child({"shop-start", w->folder.path(), QString::number(j)});
        // Unlike a posting, a start may also run through without reaching step j; any other code
        // is an error.
        ASSERT_TRUE(rc == crashtest::kCrashed || rc == 0) << rc;
        ASSERT_EQ(child({"shop-start", w->folder.path(), "0"}), 0);
        const ShopEnd e = ShopCrashEnd(*w);
        // Only the booked end will do: one receipt is already out, so leaving the sale unbooked is
        // no longer a valid outcome.
        EXPECT_EQ(e, booked) << "receipts " << w->receipts().size() << "; files "
                             << w->exchangeFiles().join(", ").toStdString() << "; sale lines " << e.saleLines
                             << "; file lines " << e.savedFiles << "; record " << e.record << "\n"
                             << e.state.db;
    }
}

// All four lines belong to point 2, hence one receipt and one file. The first comes to 0.5 *
// 10.125 = 5.0625, more than two decimals.
const char* const kFiscalPointOnly =
    "insert into list (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, reestr_number, tovar_code_number,"
    " point_number) values ('4820000000031', 'Кофе', 'упак', 0.5, 10.125, 5003, 103, 2),"
    " ('4820000000048', 'Чай', 'шт', 1, 24, 5004, 104, 2), ('4820000000055', 'Сахар', 'кг', 2, 1.5, 5005, 105, 2),"
    " ('4820000000062', 'Соль', 'кг', 1, 0.75, 5006, 106, 2)";

INSTANTIATE_TEST_SUITE_P(
    Postings, ShopCrash,
    ::testing::Values(ShopCase{"F11OnOneFiscalPoint", true, kFiscalPointOnly, nullptr, 1},
                      ShopCase{"F11OverAFiscalAndANonFiscalPoint", true, nullptr, nullptr, 1},
                      ShopCase{"F11OverTwoFiscalPoints", true, nullptr, "update point_access set fiscal_print=1", 2},
                      ShopCase{"F2", false, nullptr, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the restaurant ----

struct RestaurantEnd {
    std::string db;
    QMap<QString, QByteArray> files;  // the exchange folder
    QList<QByteArray> handed;         // what reached the fiscal folder, in order
    bool record = false;
    bool operator==(const RestaurantEnd&) const = default;
};

class RestaurantCrash : public ::testing::TestWithParam<bool> {  // both points fiscal, or a cash order
protected:
    ScriptedDialogs dialogs;
    ClockScope clock{QDateTime(QDate(2011, 2, 14), QTime(12, 30, 5))};

    // The checks here are EXPECT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    std::unique_ptr<RestaurantFolder> folder() const {
        auto f = std::make_unique<RestaurantFolder>();
        f->local("update point_access set fiscal_print=1");
        core::form1State().UserNumber = 3;
        EXPECT_TRUE(f->order.CreateNewGIN2());
        EXPECT_TRUE(f->order.AddDish(100, "2"));
        EXPECT_TRUE(f->order.AddDish(102, "1"));
        EXPECT_TRUE(f->order.AddDish(101, "3"));
        f->order.MarkFiscal(GetParam());
        core::LocalConnection().close();
        core::MainConnection().close();
        return f;
    }

    // The end state; the fiscal program then takes each file handed over
    // while the touch window's timer runs, until none comes.
    RestaurantEnd end(RestaurantFolder& f) const {
        RestaurantEnd e;
        const QString db = f.path("ShopTmp.mdb");
        // Read by path while both connections are closed. The order by clauses keep the text the
        // same for the same rows.
        for (const QString& q : {"select * from nakl_arh order by nakl_number",
                                 "select * from point_access order by point_number",
                                 "select next_doc_number from settings", "select count(*) from list",
                                 "select point2_number, date_utv, articl_number, user_number from nakl"})
            e.db += q.toStdString() + "\n" + rowsOf(db, q) + "\n";
        for (const QString& n : f.files("grr")) e.files.insert(n, f.folder->readBytes("grr/" + n));
        e.record = QFileInfo::exists(f.path("posting_record.txt"));
        f.folder->openLocal();
        f.folder->openMain();
        // The fiscal folder has one slot, in_chk.txt, so a file must be taken away before the next
        // can come. With two waiting, turn 1 takes the first and fetches the second, turn 2 takes
        // that; the spare turns would reveal a file handed over twice.
        for (int i = 0; i < 5; ++i) {
            if (QFile::exists(f.path("fiscal/in_chk.txt"))) {
                e.handed << f.folder->readBytes("fiscal/in_chk.txt");
                QFile::remove(f.path("fiscal/in_chk.txt"));
            }
            restaurant::HandOverWaiting();
        }
        // A file brought by the fifth call is still counted, since no further turn would take it.
        if (QFile::exists(f.path("fiscal/in_chk.txt"))) e.handed << f.folder->readBytes("fiscal/in_chk.txt");
        core::LocalConnection().close();
        core::MainConnection().close();
        return e;
    }
};

TEST_P(RestaurantCrash, EveryStepThenTheStartPostsOnceOrNotAtAll) {
    RestaurantEnd unbooked, booked;
    {
        auto f = folder();
        ASSERT_EQ(child({"restaurant-start", f->path()}), 0);
        unbooked = end(*f);
    }
    int n = 0;
    {
        auto f = folder();
        ASSERT_EQ(child({"restaurant", f->path(), "0"}), 0);
        // Taken before the start runs, so that the number is surely the posting's.
        n = countedSteps(f->path());
        ASSERT_EQ(child({"restaurant-start", f->path()}), 0);
        booked = end(*f);
    }
    ASSERT_GT(n, 10);
    ASSERT_EQ(booked.files.size(), 2);
    // Two fiscal points give two hand-over files, a cash order none, though both kinds leave two
    // exchange files.
    ASSERT_EQ(booked.handed.size(), GetParam() ? 2 : 0);
    ASSERT_NE(booked.db, unbooked.db);
    ASSERT_FALSE(booked.record);

    int bookedRuns = 0;
    for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE(testing::Message() << "killed at step " << i << " of " << n);
        auto f = folder();
        ASSERT_EQ(child({"restaurant", f->path(), QString::number(i)}), crashtest::kCrashed);
        ASSERT_EQ(child({"restaurant-start", f->path()}), 0);
        const RestaurantEnd e = end(*f);
        if (e == booked) {
            ++bookedRuns;
        } else {
            EXPECT_EQ(e, unbooked) << "neither posted once nor left unposted: files "
                                   << QStringList(e.files.keys()).join(", ").toStdString() << "; handed "
                                   << e.handed.size() << "; record " << e.record << "; program folder "
                                   << f->files("").join(", ").toStdString();
        }
    }
    EXPECT_GT(bookedRuns, 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, RestaurantCrash, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "FiscalOverTwoPoints" : "Cash"; });

}  // namespace

int main(int argc, char** argv) {
    // Set before the application object exists; the children inherit it and need no display
    // either.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // Decided before gtest sees the arguments, so a child runs its one job and no tests.
    if (argc > 1 && QByteArray(argv[1]) == "--child") {
        QStringList args;
        for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        return crashtest::runChild(args);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
