// The restaurant posting: documents, desks, counter, exchange files and the
// fiscal hand-over file with its queue, exactly once under any failure.
#include "platform/report/report.h"
#include "platform/text/textfile.h"
#include "sale/inchk.h"
#include "restaurant/posting.h"
#include "restaurant_fixture.h"
#include "support/fault_sweep.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;
using platform::text::encode1251;
using restaurant::HandOverWaiting;
using restaurant::PostCheck;

namespace {

const QString Header =
    "user_number; doc_number; tovar_number; tovar_name; izmer_name; kol; cena; comment; otdel; gruppa; nalog; "
    "date_chk; time_chk; summa_opl";

// Builds the expected bytes in code page 1251, with CR LF after each line, the last one included.
QByteArray bytesOf(const QStringList& lines) {
    QByteArray b;
    for (const QString& l : lines) b += encode1251(l) + "\r\n";
    return b;
}

// An order of 2 Борщ and 1 Салат at the fiscal point 1 and 3 Чай at point 2,
// started by user 3.
void fillOrder(RestaurantFolder& f, bool fiscal) {
    // Set before the order is created, because the header copies the user number at that moment.
    // At 12.50, 30.25 and 4.00 the lines come to 55.25 for point 1 and 12 for point 2, the sums
    // checked throughout the tests below.
    core::form1State().UserNumber = 3;
    ASSERT_TRUE(f.order.CreateNewGIN2());
    ASSERT_TRUE(f.order.AddDish(100, "2"));
    ASSERT_TRUE(f.order.AddDish(102, "1"));
    ASSERT_TRUE(f.order.AddDish(101, "3"));
    f.order.MarkFiscal(fiscal);
}

class Posting : public ::testing::Test {
protected:
    ScriptedDialogs dialogs;
    ClockScope clock{QDateTime(QDate(2011, 2, 14), QTime(12, 30, 5))};
    RestaurantFolder f;

    // Opens the queue anew at each call, so the answer reflects the files on disk and not an
    // earlier state.
    QStringList waiting() const { return sale::InChkQueue(f.path()).waiting(); }
    QString handedOver() const { return f.path("fiscal/in_chk.txt"); }
};

TEST_F(Posting, TwoPointsOneFiscalPostsEachPointOnceAndStartsANewOrder) {
    fillOrder(f, true);
    // Must be read before posting, since PostCheck replaces the header with that of a new order.
    const qint64 orderNumber = f.value("select nakl_number from nakl").toLongLong();
    clock.clock().advance(24 * 3600);  // paid the next day
    ASSERT_TRUE(PostCheck(f.order));

    // The exchange files carry the day the order was started, 14 February, although it is paid on
    // the 15th.
    const QString day = "140211";
    EXPECT_EQ(f.files("grr"), QStringList({QString("GIN%1_3_%2_1.grr").arg(orderNumber).arg(day),
                                           QString("GIN%1_3_%2_2.grr").arg(orderNumber).arg(day)}));
    core::Recordset docs = core::OpenStatic("select * from nakl_arh order by point1_number", core::LocalConnection());
    // One document for each point, sorted so that point 1 comes first.
    ASSERT_EQ(docs.recordCount(), 2);
    EXPECT_EQ(docs.value("fiscal_document").toInt(), 1);
    EXPECT_DOUBLE_EQ(docs.value("sum_rozn").toDouble(), 55.25);
    EXPECT_EQ(docs.value("date_utv").toString(), "2011-02-14");
    EXPECT_EQ(docs.value("date_nakl").toString(), "2011-02-14");
    EXPECT_EQ(docs.value("osn").toString(), " ");
    EXPECT_EQ(docs.value("user_number").toInt(), 3);
    EXPECT_EQ(docs.value("nakl_type").toInt(), 0);
    EXPECT_EQ(docs.value("point2_number").toInt(), 10);
    docs.moveNext();
    // The order was marked fiscal, but point 2 is not a fiscal point, so its document stays
    // unmarked.
    EXPECT_EQ(docs.value("fiscal_document").toInt(), 0);
    EXPECT_DOUBLE_EQ(docs.value("sum_rozn").toDouble(), 12);

    // The fiscal sum goes to a counter of its own, and the ordinary one of the same point must not
    // move.
    EXPECT_DOUBLE_EQ(f.value("select rest_kassa_fiscal from point_access where point_number=1").toDouble(), 55.25);
    EXPECT_DOUBLE_EQ(f.value("select rest_kassa from point_access where point_number=1").toDouble(), 0);
    EXPECT_DOUBLE_EQ(f.value("select rest_kassa from point_access where point_number=2").toDouble(), 12);  // was Null
    // The number rises from 16 by one, not two: only the fiscal document takes a number, and the
    // hand-over file carries the new value, 17.
    EXPECT_EQ(f.value("select next_doc_number from settings").toInt(), 17);

    // The hand-over carries the day it was paid.
    const QStringList handed = platform::text::readLines(handedOver());
    // The header and the two dishes of point 1; the tea of point 2 must not appear.
    ASSERT_EQ(handed.size(), 3);
    EXPECT_TRUE(handed[1].contains("; 15.02.2011; 12:30:05; ")) << handed[1].toStdString();
    EXPECT_TRUE(waiting().isEmpty());
    // Once handed over, no queue file may remain in the main folder, or the receipt could go out
    // again.
    EXPECT_EQ(f.files("").filter("in_chk").size(), 0);

    // The new order stands.
    EXPECT_EQ(f.count("list"), 0);
    EXPECT_NE(f.value("select nakl_number from nakl").toLongLong(), orderNumber);
    EXPECT_EQ(f.value("select fiscal_document from nakl").toInt(), 0);
    EXPECT_EQ(f.value("select date_utv from nakl").toString(), "2011-02-15");
}

TEST_F(Posting, TheHandOverFileByteForByte) {
    core::form1State().UserNumber = 3;
    ASSERT_TRUE(f.order.CreateNewGIN2());
    ASSERT_TRUE(f.order.AddDish(100, "2"));
    ASSERT_TRUE(f.order.AddDish(102, "1"));
    f.order.MarkFiscal(true);
    ASSERT_TRUE(PostCheck(f.order));
    // Compared as bytes, so encoding, line ends and blanks all count. The third field is the batch
    // number, such as 1205, and the last one repeats the document's sum, 2 x 12.50 + 30.25 =
    // 55.25, on each line.
    EXPECT_EQ(f.folder->readBytes("fiscal/in_chk.txt"),
              bytesOf({Header, "3; 17; 1205; Борщ; порц;  2;  12.5;;1;1;1; 14.02.2011; 12:30:05;  55.25",
                       "3; 17; 1401; Салат; порц;  1;  30.25;;1;1;1; 14.02.2011; 12:30:05;  55.25"}));
}

TEST_F(Posting, NamesCannotBreakAHandOverRecord) {
    // A semicolon would start a new field and a line break a new record. The first becomes a
    // comma, and CR LF together become a single blank.
    EXPECT_EQ(sale::InChkName("Суп; острый\r\nс перцем\n"), "Суп, острый с перцем ");
    const QStringList lines =
        sale::InChkLines(1, 2, {{7, "А;Б", "шт\nx", -3, 0.5}}, -1.5, QDateTime(QDate(2011, 2, 4), QTime(9, 5, 1)));
    // A positive number keeps a blank where a minus would stand, and 0.5 is written without its
    // leading zero.
    EXPECT_EQ(lines.value(1), "1; 2; 7; А,Б; шт x; -3;  .5;;1;1;1; 04.02.2011; 09:05:01; -1.5");
}

TEST_F(Posting, AnOrderNotMarkedFiscalHandsNothingOver) {
    fillOrder(f, false);
    ASSERT_TRUE(PostCheck(f.order));
    EXPECT_FALSE(QFile::exists(handedOver()));
    EXPECT_EQ(f.value("select next_doc_number from settings").toInt(), 16);
    // The same sum of 55.25 now goes to the ordinary counter, and no document number is used up.
    EXPECT_DOUBLE_EQ(f.value("select rest_kassa from point_access where point_number=1").toDouble(), 55.25);
    EXPECT_DOUBLE_EQ(f.value("select rest_kassa_fiscal from point_access where point_number=1").toDouble(), 0);
    EXPECT_EQ(f.value("select sum(fiscal_document) from nakl_arh").toInt(), 0);
}

TEST_F(Posting, AFiscalPaymentWithoutItsFolderIsRefusedBeforeAnythingIsBooked) {
    // Covers a folder that is not set and one that is set but does not exist; the two give
    // different messages.
    for (const QString& folder : {QString(), f.path("nowhere")}) {
        // Creating the order drops the lines left from the refused round before, so the count is 3
        // both times.
        fillOrder(f, true);
        f.local("update settings set path_to_fiscal_printer='" + folder + "'");
        // An unset folder is named by its setting, not as "/".
        dialogs.expect((folder.isEmpty() ? QString("Папка фискальной программы не задана в настройках рабочего места "
                                                   "(path_to_fiscal_printer).")
                                         : "Папка фискальной программы не существует: " + folder + "/") +
                       "\nФискальный чек не проведён.");
        EXPECT_FALSE(PostCheck(f.order));
        EXPECT_EQ(f.count("nakl_arh"), 0);
        EXPECT_EQ(f.count("list"), 3);
        EXPECT_TRUE(f.files("grr").isEmpty());
        // The refusal comes before a document number is taken, so none is lost.
        EXPECT_EQ(f.value("select next_doc_number from settings").toInt(), 16);
    }
    // Without a fiscal line the folder plays no part.
    f.order.MarkFiscal(false);
    // The lines from the last round are still there and the folder is still missing. Taking off
    // the fiscal mark alone is enough to post.
    EXPECT_TRUE(PostCheck(f.order));
    EXPECT_EQ(f.count("nakl_arh"), 2);
    EXPECT_TRUE(dialogs.done());
}

TEST_F(Posting, AnUntakenFileWaitsUntilTheFiscalFolderIsFree) {
    QFile old(handedOver());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("untaken\r\n");
    old.close();
    fillOrder(f, true);
    ASSERT_TRUE(PostCheck(f.order));
    // The earlier file belongs to a receipt not yet taken, so the new one must wait instead of
    // overwriting it.
    EXPECT_EQ(f.folder->readBytes("fiscal/in_chk.txt"), "untaken\r\n");
    ASSERT_EQ(waiting().size(), 1);
    // The result is true even though nothing could be handed over; a busy folder is not a failure.
    EXPECT_TRUE(HandOverWaiting());
    EXPECT_EQ(waiting().size(), 1);  // still not taken

    ASSERT_TRUE(QFile::remove(handedOver()));  // the fiscal program takes it
    EXPECT_TRUE(HandOverWaiting());
    EXPECT_TRUE(waiting().isEmpty());
    EXPECT_TRUE(platform::text::readLines(handedOver()).value(1).startsWith("3; 17; 1205; "));
    // No temporary file may be left in the fiscal folder after the hand-over.
    EXPECT_FALSE(QFile::exists(f.path("fiscal/in_chk.tmp")));
}

TEST_F(Posting, TwoFiscalPointsReachTheFiscalFolderOneAfterTheOther) {
    f.local("update point_access set fiscal_print=1");
    fillOrder(f, true);
    ASSERT_TRUE(PostCheck(f.order));
    // Two fiscal documents take two numbers, 17 and 18.
    EXPECT_EQ(f.value("select next_doc_number from settings").toInt(), 18);
    EXPECT_EQ(f.value("select sum(fiscal_document) from nakl_arh").toInt(), 2);
    EXPECT_TRUE(platform::text::readLines(handedOver()).value(1).startsWith("3; 17; 1205; "));
    // The folder holds one file at a time, so the second receipt stays in the queue until the
    // first is removed.
    ASSERT_EQ(waiting().size(), 1);

    ASSERT_TRUE(QFile::remove(handedOver()));
    EXPECT_TRUE(HandOverWaiting());
    // The second file carries its own number and the sum of point 2 alone, 3 x 4 = 12.
    EXPECT_EQ(platform::text::readLines(handedOver()).value(1), "3; 18; 1301; Чай; шт;  3;  4;;1;1;1; 14.02.2011; 12:30:05;  12");
    EXPECT_TRUE(waiting().isEmpty());
}

TEST_F(Posting, OneSlipForTheWholeOrderAndAFailedSlipPostsAllTheSame) {
    std::vector<platform::report::Document> printed;
    // The sink keeps a reference to the local vector, so it must be replaced before the test ends.
    platform::report::setPrintSink([&](const platform::report::Document& d) { printed.push_back(d); });
    f.local("update settings set print_slips=1, slip_width=2");
    fillOrder(f, false);
    ASSERT_TRUE(PostCheck(f.order));
    // The order has two points and gives two documents, but just one slip.
    EXPECT_EQ(printed.size(), 1u);

    f.local("update settings set slip_width=5");
    fillOrder(f, false);
    ASSERT_TRUE(PostCheck(f.order));
    // With a width of 5 the order is posted without a slip, so the count stays where it was.
    EXPECT_EQ(printed.size(), 1u);

    f.local("update settings set slip_width=0");
    platform::report::setPrintSink([](const platform::report::Document&) {
        throw platform::Error(482, "Ошибка принтера.");
    });
    fillOrder(f, false);
    dialogs.expect("Ошибка принтера.");
    // A printer error is shown to the user but does not undo the sale or change the result.
    ASSERT_TRUE(PostCheck(f.order));
    // Three orders with two points each, the one with the failed slip included.
    EXPECT_EQ(f.count("nakl_arh"), 6);
    EXPECT_EQ(f.count("list"), 0);
    // An empty function takes the throwing sink away, so later tests do not inherit it.
    platform::report::setPrintSink({});
}

TEST_F(Posting, AnOrderWithoutLinesPostsNothingAndIsTrue) {
    // The fixture's order has no lines yet. True here means that there was nothing to refuse, not
    // that a document was written.
    ASSERT_TRUE(PostCheck(f.order));
    EXPECT_EQ(f.count("nakl_arh"), 0);
    EXPECT_TRUE(f.files("grr").isEmpty());
}

// Every statement and every file operation failing in turn: the posting is
// booked wholly or not at all, its files follow the commit, and a retry
// after a failure books it exactly once.
class PostingFaults : public ::testing::TestWithParam<bool> {};

TEST_P(PostingFaults, BeforeOrAfterNeverBetweenAndARetryPostsOnce) {
    // Chooses what fails: the file operations when true, the statements on the local connection
    // when false.
    const bool files = GetParam();
    ScriptedDialogs dialogs;
    dialogs.lenient = true;
    ClockScope clock{QDateTime(QDate(2011, 2, 14), QTime(12, 30, 5))};
    std::unique_ptr<RestaurantFolder> f;
    FaultSweep sweep;
    sweep.arrange = [&] {
        f.reset();
        f = std::make_unique<RestaurantFolder>();
        fillOrder(*f, true);
        // Messages from an earlier round would otherwise satisfy the checks that look for a
        // reported file name.
        dialogs.shown.clear();
    };
    sweep.seam = [&]() -> platform::FaultSeam& {
        return files ? platform::context().fileSeam : core::LocalConnection().faults();
    };
    // The result is ignored on purpose: a failure may come after the commit, so check judges by
    // the documents booked.
    sweep.act = [&] { PostCheck(f->order); };
    sweep.check = [&](const SweepStep& s) {
        const int docs = f->count("nakl_arh");
        // One document out of two would mean that one point was booked without the other.
        ASSERT_TRUE(docs == 0 || docs == 2) << "half posted at step " << s.failAt;
        const bool posted = docs == 2;
        if (s.failAt == 0) {
            ASSERT_TRUE(posted);
        }
        // A failure before the commit must leave no trace: lines, document number, counters,
        // exchange files and queue are as they were, so that the retry starts from the same state.
        if (!posted) {
            EXPECT_EQ(f->count("list"), 3);
            EXPECT_EQ(f->value("select next_doc_number from settings").toInt(), 16);
            EXPECT_DOUBLE_EQ(f->value("select rest_kassa_fiscal from point_access where point_number=1").toDouble(), 0);
            EXPECT_TRUE(f->files("grr").filter(".grr").isEmpty());
            EXPECT_TRUE(f->files("").filter("in_chk").isEmpty()) << "at step " << s.failAt;
            EXPECT_FALSE(QFile::exists(f->path("fiscal/in_chk.txt")));
            EXPECT_EQ(f->order.NaklData.value("nakl_number").toLongLong(),
                      f->value("select nakl_number from nakl").toLongLong());
            // The retry.
            ASSERT_TRUE(PostCheck(f->order));
        }
        // Reached by both paths, posted at once or by the retry, and the totals must be those of a
        // single posting. A doubled booking would show 110.50 instead of 55.25.
        EXPECT_EQ(f->count("nakl_arh"), 2);
        EXPECT_EQ(f->count("list"), 0);
        EXPECT_EQ(f->value("select next_doc_number from settings").toInt(), 17);
        EXPECT_DOUBLE_EQ(f->value("select rest_kassa_fiscal from point_access where point_number=1").toDouble(), 55.25);
        EXPECT_DOUBLE_EQ(f->value("select rest_kassa from point_access where point_number=2").toDouble(), 12);
        // A file that did not get its name after the commit is shown with its place.
        QStringList shownTexts;
        for (const Message& m : dialogs.shown) shownTexts << m.text;
        for (const QString& tmp : f->files("grr").filter(".tmp")) {
            QString grr = tmp;
            grr.replace(".tmp", ".grr");
            if (!QFile::exists(f->path("grr/" + grr))) {
                // The booking is already committed, so a leftover temporary file cannot be undone.
                // Its name has to appear in a message for someone to find it.
                EXPECT_FALSE(shownTexts.filter(tmp).isEmpty()) << tmp.toStdString() << " at step " << s.failAt;
            }
        }
        
        // The receipt reaches the fiscal folder once: now, or from the queue.
        if (!QFile::exists(f->path("fiscal/in_chk.txt"))) {
            // A receipt that did not reach the folder must have been reported by its queue file
            // name. The call below then delivers it as the timer would.
            EXPECT_FALSE(shownTexts.filter("in_chk_").isEmpty()) << "at step " << s.failAt;
            HandOverWaiting();
        }
        ASSERT_TRUE(QFile::exists(f->path("fiscal/in_chk.txt"))) << "receipt lost at step " << s.failAt << ": "
                                                                 << shownTexts.join(" | ").toStdString() << " "
                                                                 << f->files("").join(",").toStdString();
        const QStringList handed = platform::text::readLines(f->path("fiscal/in_chk.txt"));
        // The header and two dishes: the file must be complete even if an earlier attempt to write
        // it broke off.
        EXPECT_EQ(handed.size(), 3) << "at step " << s.failAt;
        EXPECT_TRUE(handed.value(1).startsWith("3; 17; ")) << "at step " << s.failAt;
        // The fiscal program takes it; the timer hands nothing over a second time.
        ASSERT_TRUE(QFile::remove(f->path("fiscal/in_chk.txt")));
        EXPECT_TRUE(HandOverWaiting());
        // With the first file taken away, a new one here could only be the same receipt handed
        // over again.
        EXPECT_FALSE(QFile::exists(f->path("fiscal/in_chk.txt"))) << "handed twice at step " << s.failAt;
        EXPECT_TRUE(sale::InChkQueue(f->path()).waiting().isEmpty());
    };
    // The sweep must pass through more than five steps, or too little of the posting was put to
    // the test.
    EXPECT_GT(sweep.run(), 5);
}

// Runs the sweep once for each seam, and the names show in the test report which kind of failure
// broke.
INSTANTIATE_TEST_SUITE_P(Seams, PostingFaults, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FileOperations" : "DatabaseStatements"; });

}  // namespace
