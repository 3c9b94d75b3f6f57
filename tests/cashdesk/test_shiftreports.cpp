// The X and Z reports over a small shift: the runs of `nakl_report`, the
// printed lines, the archive, the refusals, and the Z report as one unit
// whatever fails.
#include "cashdesk/shiftlayouts.h"
#include "cashdesk/shiftreports.h"
#include "platform/text/rounding.h"
#include "shift_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;
using cashdesk::ShiftReports;
using platform::report::Document;

namespace {

const QString kNoData = "Нет данных после выпуска последнего отчета!";
// Given as a whole Message, so the title, buttons and icon are compared along with the text.
const Message kZQuestion{"Будут удалены все кассовые проводки. Продолжить?", "Brovenal", Buttons::YesNo,
                         Icon::Question};

QStringList rows(const QString& sql) {
    QStringList out;
    auto rs = core::OpenStatic(sql, core::LocalConnection());
    for (; !rs.eof(); rs.moveNext()) {
        QStringList f;
        for (int i = 0; i < rs.fieldCount(); ++i) f << rs.value(i).toString();
        out << f.join(u'|');
    }
    return out;
}

class ShiftReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        shift.loadSmallShift();
        ShiftReports::Form_Load();
    }
    // The control's name is added to a failure, because all the comparisons share this one line
    // and could not be told apart otherwise.
    void expectTexts(const Document& d, std::initializer_list<std::pair<const char*, QStringList>> want) {
        for (const auto& [control, texts] : want) EXPECT_EQ(d.texts(control), texts) << control;
    }

    ScriptedDialogs dialogs;
    ShiftFolder shift;
};

TEST(ShiftRounding, ReportsRoundHalfUpOnTheAmountAsShown) {
    // The double nearest to 2.675 lies just below it, so plain rounding would give 2.67. Halves go
    // up towards positive infinity, not away from zero: 0.125 becomes 0.13, but -0.125 becomes
    // -0.12.
    const std::pair<double, double> cases[] = {
        {2.675, 2.68}, {1.005, 1.01},  // below the half in binary, a half as shown
        {0.125, 0.13}, {-0.125, -0.12}, {-180.75, -180.75}, {0.11 - 0.10, 0.01}, {0.004, 0}, {0.005, 0.01},
    };
    // Compared exactly, with no tolerance: R has to return the very double that the two-decimal
    // literal stands for.
    for (const auto& [a, r] : cases) EXPECT_EQ(cashdesk::R(a), r) << a;
}

TEST(ShiftRounding, DeskTotalsWithinHalfACentOfZeroPrintAsZero) {
    // The separators are set explicitly so that the expected texts don't depend on the machine's
    // regional settings.
    platform::text::setDecimalSeparator(u'.');
    platform::text::setGroupSeparator(u',');
    // The edges are not symmetric, because halves go up: 0.005 prints as 0.01 while -0.005 prints
    // as 0.00, and only -0.006 reaches -0.01. A total that rounds to zero must not keep a minus
    // sign.
    const struct {
        double total;
        const char* text;
    } cases[] = {{0.004, "0.00"}, {-0.005, "0.00"}, {-0.004, "0.00"}, {0, "0.00"},         {0.005, "0.01"},
                 {0.5, "0.50"},   {-0.02, "-0.02"}, {-0.006, "-0.01"}, {1234.5, "1,234.50"}};
    for (const auto& c : cases) EXPECT_EQ(cashdesk::DeskTotalText(c.total), c.text) << c.total;
    platform::text::setDecimalSeparator(u',');
    platform::text::setGroupSeparator(u' ');
    // With the other separators the zero text must change too, so it cannot be a fixed string.
    EXPECT_EQ(cashdesk::DeskTotalText(-0.001), "0,00");
    EXPECT_EQ(cashdesk::DeskTotalText(0.5), "0,50");
    // The separators outlive the test, so they are put back for those that follow.
    platform::text::resetSeparators();
}

TEST_F(ShiftReportsTest, RunsFollowTheDesksPassesAndTheTypeChanges) {
    // A point no longer served: in neither pass.
    shift.local("insert into nakl_arh (point1_number, date_utv, nakl_time, sum_rozn, user_number, fiscal_document,"
                " nakl_type) values (3, '2024-03-15', '09:00:00', 99, 5, 0, 0)");
    // Reading and computing come first, and the result is then stored in the work table. Documents
    // of one type merge only while no other type comes between them at that desk: point 1's fiscal
    // takings of 100.5 and 30.25 stay two runs because the cash put in at 9:10 separates them.
    auto& c = core::LocalConnection();
    cashdesk::StoreNaklReport(c, cashdesk::ComputeNaklReport(cashdesk::ReadTradingPoints(c),
                                                            cashdesk::ReadShiftDocuments(c)));
    // point|fiscal|type|article|user|start|sum; point 2 has no printer, so no fiscal pass.
    EXPECT_EQ(rows("select * from nakl_report"),
              QStringList({"1|true|0|1|5|2024-03-15T09:00:00.000|100.5", "1|true|1|1|7|2024-03-15T09:10:00.000|50",
                           "1|true|0|1|7|2024-03-15T09:20:00.000|30.25", "1|true|2|1|7|2024-03-15T09:30:00.000|180.75",
                           "1|false|0|1|5|2024-03-15T09:05:00.000|21", "1|false|1|1|5|2024-03-15T09:08:00.000|10",
                           "1|false|0|1|5|2024-03-15T09:12:00.000|4", "2|false|0|1|5|2024-03-15T09:05:00.000|2.675",
                           "2|false|2|1|5|2024-03-15T09:40:00.000|2.7"}));
}

TEST_F(ShiftReportsTest, XReportPrintsTheRunsPerPointAndDeskAndChangesNothingElse) {
    // Taken before the report, to be compared afterwards with everything but the work table.
    const QString before = shift.state();
    ASSERT_TRUE(ShiftReports::Command1_Click());
    ASSERT_EQ(shift.printed.size(), 1u);
    const Document& x = shift.printed[0];
    // The nine runs fall into three sections of four, three and two. Totals add takings and cash
    // put in and subtract cash taken out: 100.50 + 50.00 + 30.25 - 180.75 = 0.00, and 21.00 +
    // 10.00 + 4.00 = 35.00. The user is printed once per section: point 1's fiscal section shows
    // 5, the user of its first run, although the later runs belong to 7.
    expectTexts(x, {
        {"Label1", {"Дневной X - отчет"}},
        {"datecurrent", {"15.03.2024 18:00"}},
        {"NamePoint", {"Магазин", "Магазин", "Бар"}},
        {"fisc_nefisc", {"фискальная", "нефискальная", "нефискальная"}},
        {"user_number", {"5", "5", "5"}},
        {"date_utv", {"15.03.2024 9:00", "15.03.2024 9:10", "15.03.2024 9:20", "15.03.2024 9:30", "15.03.2024 9:05",
                      "15.03.2024 9:08", "15.03.2024 9:12", "15.03.2024 9:05", "15.03.2024 9:40"}},
        {"TypeDocText", {"выручка", "внос ср-в", "выручка", "вынос ср-в", "выручка", "внос ср-в", "выручка", "выручка",
                         "вынос ср-в"}},
        {"sum_rozn", {"100.50", "50.00", "30.25", "180.75", "21.00", "10.00", "4.00", "2.68", "2.70"}},
        {"Label6", {"Остаток", "Остаток", "Остаток"}},
        // 2.675 counts as R(2.675) = 2.68 in the total, less the 2.70 taken out.
        {"Total", {"0.00", "35.00", "-0.02"}},
    });
    EXPECT_TRUE(x.item("Total")->font.bold);
    EXPECT_TRUE(x.item("NamePoint")->font.bold);
    // The work table is the only change.
    auto withoutWorkTable = [](QString s) { return s.left(s.lastIndexOf("--\n", -4)); };
    // The helper cuts the state at the last separator but one: searching from -4 skips the
    // separator that ends the text. This holds only while the work table is the last section that
    // state() writes.
    EXPECT_EQ(withoutWorkTable(shift.state()), withoutWorkTable(before));
    EXPECT_EQ(shift.journal(), QStringList{"18:00:05;;Распечатан X-отчет;;;;;;"});
}

TEST_F(ShiftReportsTest, ZReportPrintsArchivesAndEmptiesTheShiftAsOneUnit) {
    // Below half a cent and the cent a cash out may leave: both print as zero, both are zeroed.
    shift.local("update point_access set rest_kassa=0.004, rest_kassa_fiscal=-0.01 where point_number=1");
    // Only the question is queued, so neither of the small balances set above may bring up a
    // refusal.
    dialogs.expect(kZQuestion, Answer::Yes);
    ASSERT_TRUE(ShiftReports::Command2_Click());
    EXPECT_TRUE(cashdesk::ZReportPrinted());
    ASSERT_EQ(shift.printed.size(), 1u);
    const Document& z = shift.printed[0];
    // Unlike the X report, this one groups by type and user, not by runs. Point 1's non-fiscal
    // takings of 21 and 4 become one 25.00, while its fiscal 100.50 and 30.25 stay apart because
    // they belong to users 5 and 7. The second point gets a fiscal section with 5.00 although it
    // has no printer and the X report leaves it out.
    expectTexts(z, {
        {"Label1", {"Итоговый Z - отчет"}},
        {"datecurrent", {"15.03.2024 18:00"}},
        {"NamePoint", {"Магазин", "Магазин", "Бар", "Бар"}},
        {"fisc_nefisc", {"фискальная", "нефискальная", "фискальная", "нефискальная"}},
        {"user_number", {"5", "5", "7", "5"}},
        {"tip_oper", {"выручка", "выручка", "внос ср-в", "вынос ср-в", "выручка", "внос ср-в", "выручка", "выручка",
                      "вынос ср-в"}},
        {"sum_oper", {"100.50", "30.25", "50.00", "180.75", "25.00", "10.00", "5.00", "2.68", "2.70"}},
        {"Total", {"0.00", "35.00", "5.00", "-0.02"}},
        {"Label7", {"Подпись кассира", "Подпись кассира", "Подпись кассира", "Подпись кассира"}},
    });
    EXPECT_TRUE(z.item("fisc_nefisc")->font.bold);
    // point|fiscal|type|date|sum|user, in the order of zQuery.
    EXPECT_EQ(rows("select * from z_arh"),
              QStringList({"1|true|0|2024-03-15|100.5|5", "1|true|0|2024-03-15|30.25|7", "1|true|1|2024-03-15|50|7",
                           "1|true|2|2024-03-15|180.75|7", "1|false|0|2024-03-15|25|5", "1|false|1|2024-03-15|10|5",
                           "2|true|0|2024-03-15|5|7", "2|false|0|2024-03-15|2.675|5", "2|false|2|2024-03-15|2.7|5"}));
    // The documents and their lines are gone now, so the shift's amounts remain in z_arh, where
    // 2.675 is kept unrounded although the paper shows 2.68.
    EXPECT_EQ(shift.scalar("select count(*) from nakl_arh").toInt(), 0);
    EXPECT_EQ(shift.scalar("select count(*) from list_arh").toInt(), 0);
    // The balances have to be stored as exactly 0. A leftover 0.004 would show here, because
    // rows() does not round.
    EXPECT_EQ(rows("select point_number, rest_kassa, rest_kassa_fiscal, cashier from point_access"),
              QStringList({"1|0|0|0", "2|0|0|0"}));
    EXPECT_FALSE(shift.scalar("select smen_begin from settings").toBool());
    EXPECT_EQ(shift.journal(), QStringList{"18:00:05;;Распечатан Z-отчет;;;;;;"});

    // The shift is over: neither report finds data until the next document.
    dialogs.expect(kNoData).expect(kNoData);
    // Each button uses up one of the two queued messages. The Z report must stop before its
    // question, which is not queued.
    EXPECT_FALSE(ShiftReports::Command1_Click());
    EXPECT_FALSE(ShiftReports::Command2_Click());
    EXPECT_EQ(shift.printed.size(), 1u);
}

TEST_F(ShiftReportsTest, ZReportRefusalsChangeNothing) {
    const QString tail = "\nФормирование Z - отчета возможно только при полном выносе средств из кассы.";
    // Each case spoils a shift that could otherwise be closed and names the one message it must
    // bring up. The messages are compared whole, including title and icon, which differ between
    // the open check and the other refusals.
    const struct {
        const char* arrange;
        Message message;
    } cases[] = {
        {"insert into list (tovar_name, kol, cena_rozn, point_number) values ('Хлеб', 1, 1, 1)",
         {"Необходимо сначала сохранить (утвердить) открытый чек либо очистить его.", "Печать Z-отчета невозможна!",
          Buttons::OK, Icon::Critical}},
        {"delete from nakl_arh", {kNoData, {}, Buttons::OK, Icon::None}},
        {"delete from point_access", {"Ошибка при открытии списка торговых точек", {}, Buttons::OK, Icon::None}},
        {"update point_access set rest_kassa=0.01 where point_number=1",
         {"Нефискальная касса торговой точки \"Магазин\" имеет остаток 0.01" + tail, {}, Buttons::OK, Icon::None}},
        // A later point refuses: the earlier one keeps its money and its cashier.
        {"update point_access set rest_kassa=0.004 where point_number=1;"
         "update point_access set rest_kassa_fiscal=0.02 where point_number=2",
         {"Фискальная касса торговой точки \"Бар\" имеет остаток 0.02" + tail, {}, Buttons::OK, Icon::None}},
        {"update point_access set rest_kassa=-0.02 where point_number=2",
         {"Нефискальная касса торговой точки \"Бар\" имеет остаток -0.02" + tail, {}, Buttons::OK, Icon::None}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrange);
        // Loaded afresh for each case, as a change such as the deleted documents would otherwise
        // carry over into the next one.
        shift.loadSmallShift();
        shift.local(c.arrange);
        // Taken after the case's own change, so the comparison below covers only what the refused
        // report did.
        const QString before = shift.state();
        // The question is not queued, so the refusal has to come before it.
        dialogs.expect(c.message, Answer::OK);
        EXPECT_FALSE(ShiftReports::Command2_Click());
        EXPECT_TRUE(dialogs.done());
        EXPECT_EQ(shift.state(), before);
    }
    // No to the question: the desks keep their sub-cent balances and their cashier.
    shift.loadSmallShift();
    // There is no WHERE, so both points get the balance. It rounds to zero, which lets the report
    // get as far as its question.
    shift.local("update point_access set rest_kassa=0.004");
    const QString before = shift.state();
    dialogs.expect(kZQuestion, Answer::No);
    EXPECT_FALSE(ShiftReports::Command2_Click());
    // Zeroing the balances and clearing the cashier must therefore wait for the Yes.
    EXPECT_EQ(shift.state(), before);
    EXPECT_FALSE(cashdesk::ZReportPrinted());
    EXPECT_TRUE(shift.printed.empty());
    EXPECT_TRUE(shift.journal().isEmpty());
}

TEST_F(ShiftReportsTest, ZReportTestsTheDesksInCentsAsItsReportRoundsThem) {
    const QString tail = "\nФормирование Z - отчета возможно только при полном выносе средств из кассы.";
    // Balances are rounded to cents first, and then only 0.00 and -0.01 pass. So 0.004 goes on and
    // 0.005 is refused as 0.01. On the negative side -0.015 rounds up to -0.01 and passes, while
    // -0.02 is refused.
    const struct {
        const char* balance;  // as SQL computes it, in doubles
        const char* refusal;  // the balance shown, or nullptr: the Z goes on
    } cases[] = {
        {"0.11 - 0.10", "0.01"},  // 0.00999999999999999500: the cent the X report prints
        {"19.71 - 19.70", "0.01"}, {"0.005", "0.01"}, {"0.004", nullptr}, {"-0.01", nullptr}, {"-0.011", nullptr},
        {"-0.015", nullptr},       {"-0.02", "-0.02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.balance);
        shift.loadSmallShift();
        // The expression goes into the SQL as text, so the database does the subtraction and the
        // balance carries its binary error, which a literal 0.01 would not have.
        shift.local(QString("update point_access set rest_kassa=%1 where point_number=1").arg(c.balance));
        const QString before = shift.state();
        // Where the balance is accepted, the question is answered No. Both branches then return
        // false and leave the state alone, and the dialog that appears tells them apart.
        if (c.refusal)
            dialogs.expect(Message{QString("Нефискальная касса торговой точки \"Магазин\" имеет остаток ") + c.refusal + tail,
                                   {}, Buttons::OK, Icon::None},
                           Answer::OK);
        else
            dialogs.expect(kZQuestion, Answer::No);
        EXPECT_FALSE(ShiftReports::Command2_Click());
        EXPECT_TRUE(dialogs.done());
        EXPECT_EQ(shift.state(), before);
    }
}

TEST_F(ShiftReportsTest, ReportsWithoutDocumentsPrintNothing) {
    // Only the documents go and the trading points stay, so the message is about the missing data
    // alone.
    shift.local("delete from nakl_arh");
    dialogs.expect(kNoData);
    EXPECT_FALSE(ShiftReports::Command1_Click());
    EXPECT_TRUE(shift.printed.empty());
}

TEST_F(ShiftReportsTest, LayoutsStayOnTheRollAndTakeTheLeftMargin) {
    // Set after SetUp has already run Form_Load, so the reports must take the margin when they
    // print.
    shift.local("update settings set margin_left=300");
    // Queued ahead of both reports. The X report asks nothing, so the answer is still waiting when
    // the Z report needs it.
    dialogs.expect(kZQuestion, Answer::Yes);
    ASSERT_TRUE(ShiftReports::Command1_Click());
    ASSERT_TRUE(ShiftReports::Command2_Click());
    for (const Document& d : shift.printed)
        for (const auto& page : d.pages)
            for (const auto& item : page.items) {
                EXPECT_GE(item.rect.left(), 300) << item.name.toStdString();
                // The right limit moves with the margin: with 300 on the left nothing may pass 300
                // + 2693 = 2993. An item that kept its width but ignored the margin would fail the
                // check on the left edge.
                EXPECT_LE(item.rect.right(), 300 + 2693) << item.name.toStdString();
            }
}

// Both reports as PDF, as a preview or a look at them shows them; with
// BROVENAL_REPORT_DIR set the files are kept there.
TEST_F(ShiftReportsTest, ReportsOfTheSmallShiftWriteAsPdf) {
    dialogs.expect(kZQuestion, Answer::Yes);
    // The X report has to run first, because the Z report empties the shift and would leave it no
    // data.
    ASSERT_TRUE(ShiftReports::Command1_Click());
    ASSERT_TRUE(ShiftReports::Command2_Click());
    const QString dir = qEnvironmentVariableIsSet("BROVENAL_REPORT_DIR") ? qEnvironmentVariable("BROVENAL_REPORT_DIR")
                                                                          : shift.folder.path();
    for (const Document& d : shift.printed) {
        // The titles of the two reports differ, so the second file doesn't overwrite the first.
        const QString file = dir + "/" + d.title + ".pdf";
        platform::report::writePdf(d, file);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Only the signature at the start of the file is checked, not how the pages look.
        EXPECT_TRUE(f.read(4) == "%PDF") << file.toStdString();
    }
}

// The Z report with each of its statements failing in turn, and with the
// printer failing: the shift is closed or left exactly as it was; a failure
// is told and the next Z report closes it as a run without faults does.
TEST(ZReportFaults, EveryFailureLeavesTheShiftOpenOrClosedAndTheRepeatClosesIt) {
    ScriptedDialogs dialogs;
    // No answers are queued in this test. The dialogs take their defaults and are still recorded
    // in shown, which the failed step reads.
    dialogs.lenient = true;  // the question's default answer is Yes
    // Held as an optional so that each pass can drop the folder and build a new one. The callbacks
    // capture it by reference and so reach whichever folder is current.
    std::optional<ShiftFolder> shift;
    size_t printedBefore = 0;
    StateSweep sweep;
    sweep.arrange = [&] {
        shift.reset();
        shift.emplace();
        shift->loadSmallShift();
        // Cleared for each pass, otherwise a dialog from an earlier one would satisfy the check
        // that the error was shown.
        dialogs.shown.clear();
    };
    sweep.act = [] {
        ShiftReports::Form_Load();
        ShiftReports::Command2_Click();
    };
    sweep.state = [&] { return shift->state(); };
    sweep.succeeded = [&] {
        EXPECT_TRUE(cashdesk::ZReportPrinted());
        EXPECT_EQ(shift->printed.size(), 1u);
    };
    sweep.failed = [&] {
        EXPECT_FALSE(cashdesk::ZReportPrinted());
        EXPECT_FALSE(dialogs.shown.isEmpty());  // the error was shown
        // A fault may strike after the report has already gone to the printer, so the count is
        // remembered here instead of being taken as zero. The repeat must then add exactly one
        // more.
        printedBefore = shift->printed.size();
    };
    sweep.repeated = [&] {
        EXPECT_TRUE(cashdesk::ZReportPrinted());
        EXPECT_EQ(shift->printed.size(), printedBefore + 1);
    };
    // The lower bound keeps the sweep from passing when it has tried few faults or none.
    EXPECT_GE(sweep.run(), 10);

    // The printer failing.
    sweep.arrange();
    // Set after arrange, which builds a new folder; a flag set earlier would be lost with the old
    // one.
    shift->printFails = true;
    sweep.act();
    // Cleared again so that the repeat below can print.
    shift->printFails = false;
    EXPECT_TRUE(shift->folder.lastErrorRecord().contains("frmZX: Command1_Click"));
    EXPECT_TRUE(shift->folder.lastErrorRecord().contains("(482) Ошибка принтера"));
    // The sweep's own before and after states serve as the reference, so this part has to follow
    // run().
    EXPECT_EQ(shift->state().toStdString(), sweep.before.toStdString());
    sweep.failed();
    // Run again without arrange, so it works on the very shift that the failed print left open.
    sweep.act();
    // The shift must be not merely closed but identical to one closed without faults.
    EXPECT_EQ(shift->state().toStdString(), sweep.after.toStdString());
    sweep.repeated();
    shift.reset();
}

}  // namespace
