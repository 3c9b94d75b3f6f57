// The shift's checks: one row per check over all its trading points, the
// lines of an opened check, and the duplicate slip with its journal line.
#include "cashdesk/sales.h"
#include "cashdesk/shiftreports.h"
#include "shift_fixture.h"

#include <gtest/gtest.h>

using namespace testsupport;
using cashdesk::ShiftChecks;
namespace SalesColumn = cashdesk::SalesColumn;

namespace {

// Every column goes in as displayed text, from column 0 to the last, so one comparison covers the
// values, their format and the column order.
QStringList rowTexts(cashdesk::RecordsetGrid& g, int row) {
    QStringList t;
    for (int c = 0; c < g.columnCount(); ++c) t << g.text(row, c);
    return t;
}

class SalesTest : public ::testing::Test {
protected:
    // The order matters: the small shift is loaded first, the restaurant sale is added to it, and
    // only then does Form_Load read the list. A document inserted after that would not be in the
    // rows the tests look at.
    void SetUp() override {
        shift.loadSmallShift();
        // A restaurant sale: no check number.
        shift.local("insert into nakl_arh (point1_number, point2_number, date_utv, nakl_time, sum_rozn, user_number,"
                    " fiscal_document, nakl_type) values (2, 10, '2024-03-15', '12:00:00', 7, 5, 0, 0)");
        checks.Form_Load();
    }
    // Looks a row up by check number, so tests don't depend on where the extra restaurant sale
    // sorts. It returns -1 when no row has the number, so callers pass only numbers the small
    // shift holds.
    int rowOf(int checkNumber) {
        for (int r = 0; r < checks.SalesList().rowCount(); ++r)
            if (checks.SalesList().value(r, SalesColumn::Number).toInt() == checkNumber) return r;
        return -1;
    }

    // Members are built in this order and destroyed in reverse, so the scripted dialogs are in
    // place before the shift and the list exist and outlast both.
    ScriptedDialogs dialogs;
    ShiftFolder shift;
    ShiftChecks checks;
};

TEST_F(SalesTest, OneRowPerCheckWithItsFullTotalAndNoCashMovements) {
    auto& list = checks.SalesList();
    QStringList numbers;
    for (int r = 0; r < list.rowCount(); ++r) numbers << list.text(r, SalesColumn::Number);
    // The shift also holds cash put in and taken out, which get no row here. The empty first
    // number is the restaurant sale from SetUp.
    EXPECT_EQ(numbers, QStringList({"", "101", "102", "103", "104", "105", "106"}));
    // Check 102 was posted for both points: one row, both documents' sum.
    EXPECT_EQ(rowTexts(list, rowOf(102)), QStringList({"102", "15.03.2024", "9:05:00", "22.68", "10", "Покупатель"}));
    EXPECT_EQ(rowTexts(list, 0), QStringList({"", "15.03.2024", "12:00:00", "7.00", "10", "Покупатель"}));
}

TEST_F(SalesTest, AnOpenedCheckShowsTheLinesOfEveryPoint) {
    // Opening a row refills the grid that TovarList returns. The reference taken below therefore
    // also shows the result of the second opening, without being fetched again.
    checks.SalesList_BeforeOpen(rowOf(102));
    auto& lines = checks.TovarList();
    ASSERT_EQ(lines.rowCount(), 2);
    QStringList got{rowTexts(lines, 0).join(u'|'), rowTexts(lines, 1).join(u'|')};
    // Sorted because the order of the two points' lines is not what this test fixes.
    got.sort();
    // The two lines come from different points and add up to the total of the check's single row:
    // 20.00 + 2.68 = 22.68.
    EXPECT_EQ(got, QStringList({"4820000000024|Молоко|1.00|20.00|20.00|1|Магазин",
                                "4820000000031|Кофе|1.00|2.68|2.68|2|Бар"}));
    checks.SalesList_BeforeOpen(0);  // the restaurant sale has no lines
    EXPECT_EQ(lines.rowCount(), 0);
    EXPECT_FALSE(checks.canPrint(0));
}

TEST_F(SalesTest, DuplicateSlipListsTheWholeCheckAndWritesTheJournal) {
    // The row is printed without being opened first, so the slip has to collect the lines of both
    // points by itself.
    checks.cmdPrint_Click(rowOf(102));
    ASSERT_EQ(shift.printed.size(), 1u);
    const auto& slip = shift.printed[0];
    EXPECT_EQ(slip.texts("Field3"), QStringList{"102"});
    EXPECT_EQ(slip.texts("Field1"), QStringList({"Молоко", "Кофе"}));
    EXPECT_EQ(slip.texts("Label11"), QStringList{"Нефискальный чек (ДУБЛИКАТ)"});
    // The journal gives the total over both points, 22.68, not the amount of one point's document.
    EXPECT_EQ(shift.journal(), QStringList{"18:00:05;;Печать дубликата чека;Чек № 102;Сумма чека: 22.68;;;;"});
}

TEST_F(SalesTest, SlipSettingsDecideWhetherAndWhichSlipPrints) {
    // The settings are changed between clicks with no new Form_Load, so each click has to read
    // them afresh.
    shift.local("update settings set slip_width=2");
    checks.cmdPrint_Click(rowOf(101));
    ASSERT_EQ(shift.printed.size(), 1u);
    EXPECT_EQ(shift.printed[0].title, "ShopSlip80");
    shift.local("update settings set slip_width=3");  // no layout: the journal line only
    checks.cmdPrint_Click(rowOf(101));
    EXPECT_EQ(shift.printed.size(), 1u);
    // Two lines now: one for the slip that printed and one for the click that had no layout.
    EXPECT_EQ(shift.journal().size(), 2);

    shift.local("update settings set print_slips=0");
    dialogs.expect(Message{"Печать чеков отключена. Активируйте эту функцию в настройках приложения.", {}, Buttons::OK,
                           Icon::Information},
                   Answer::OK);
    checks.cmdPrint_Click(rowOf(101));
    EXPECT_EQ(shift.printed.size(), 1u);
    // With printing switched off the click stops at the message, so neither the slip count nor the
    // journal grows.
    EXPECT_EQ(shift.journal().size(), 2);
}

TEST_F(SalesTest, AfterAZReportTheListIsEmpty) {
    dialogs.expect("Будут удалены все кассовые проводки. Продолжить?", Answer::Yes);
    ASSERT_TRUE(cashdesk::ShiftReports::Command2_Click());
    // The Z report empties the tables behind the list, and the list is read again to see that.
    checks.Form_Load();
    EXPECT_EQ(checks.SalesList().rowCount(), 0);
    // Row 0 doesn't exist in the empty list, and canPrint must answer false for it.
    EXPECT_FALSE(checks.canPrint(0));
}

}  // namespace
