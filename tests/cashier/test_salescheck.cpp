// The open check without its window: codes, weight codes and stock, the new
// line, quantities, deletions, the journal, the total, a new check, clearing
// the check and re-pricing by a discount card.
#include "cashier/checkgrid.h"
#include "cashier/discountcard.h"
#include "cashier/salescheck.h"
#include "core/context.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "fixtures/sales_check.h"
#include "platform/text/numfmt.h"
#include "platform/text/textfile.h"
#include "support/fault_sweep.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>
#include <memory>
#include <iostream>

using namespace testsupport;
using cashier::CheckGrid;
using cashier::SalesCheck;
using cashier::perechColumnIndex;

namespace {


// The box offers OK and Cancel, and Cancel brings it up again, so a test has to answer OK in the
// end to leave the cell.
Message refusal(const QString& text, const QString& title = "Brovenal") {
    return Message{text, title, Buttons::OKCancel, Icon::Critical, 2};
}
// For a code that matches no goods. The next helper is for goods that are known but have no batch
// to sell at the points served, or no known unit.
QString m2(const QString& code) { return "Товар с кодом " + code + " не найден в справочнике."; }
QString m4(const QString& code) { return "Товар с кодом " + code + " не найден на данной торговой точке."; }
const QString kM6 = "Введено недопустимое количество.";

// The members are declared in the order they depend on each other: the grid shows the folder's
// ListData, and the check holds a reference to the grid. Destruction runs backwards, so the check
// goes before the grid and the grid before the folder. Keep that order when adding members.
class Sales : public ::testing::Test {
protected:
    SalesFolder f;
    ScriptedDialogs dialogs;
    ClockScope clock{SalesFolder::now()};
    std::unique_ptr<CheckGrid> grid;
    std::unique_ptr<SalesCheck> sales;

    void SetUp() override { open(); }
    // The grid must exist before SalesCheck, which takes a reference to it. CreateNewGIN then
    // gives the test an empty check with a number, and the rebind makes the grid show the emptied
    // list.
    void open() {
        grid = std::make_unique<CheckGrid>(f.ListData);
        sales = std::make_unique<SalesCheck>(*grid);
        sales->CreateNewGIN();
        grid->rebind();
    }
    // The number is read from the shared form1State, so it changes as soon as CreateNewGIN has
    // run; a test that needs the old number must keep it beforehand.
    int check() const { return core::form1State().Form1Data.value("nakl_number").toInt(); }
    // Types into the empty row at the end, as a scanner would. The result is false when the code
    // was refused and no line came about.
    bool scan(const QString& code) { return grid->typeCell(grid->newRowIndex(), kBarcodeColumn, code); }
    void settings(const QString& set) { f.local("update settings set " + set); }
    // The time is that of the fixed clock, and the buyer is the default one, so this helper fits
    // entries made before a discount card changes the buyer.
    QString journalLine(const QString& event, const QString& barcode, const QString& goods, const QString& kol,
                        const QString& price, const QString& last = {}) const {
        return QStringList{"10:15:30", QString::number(check()), event, "Покупатель", barcode, goods, kol, price, last}
            .join(u';');
    }
};

// ---- Codes -------------------------------------------------------------------

struct CodeCase {
    const char* code;
    const char* line;     // the row of `list`, or nullptr for none
    const char* message;  // the refusal shown (OK chosen), or nullptr for none
};

// A row reads barcode, goods, unit, quantity, price, batch, goods code number and point. A weight
// code keeps its first seven characters and is looked up with five zeros after them: 2512345001507
// is found as 251234500000, and characters 8 to 12, 00150, are 150 grams, so 0.15 kg is sold.
// Cases with neither a line nor a message are refused silently.
TEST_F(Sales, CodesBecomeLinesOrAreRefused) {
    const CodeCase cases[] = {
        // Length: blanks do not count; three characters are too few, four are enough.
        {"482", nullptr, "Код 482 не соответствует стандартам EAN8 либо EAN13"},
        {" 482 ", nullptr, "Код  482  не соответствует стандартам EAN8 либо EAN13"},
        {"4820", nullptr, "M2:4820"},
        // The check digit is never compared; the stored barcode replaces the scanned one.
        {"4820000000019", "4820000000017|Хлеб|шт|1|10.01|10|1|1", nullptr},
        // Blanks stay in the pattern.
        {" 4820000000017", nullptr, "M2: 4820000000017"},
        // EAN-8.
        {"46000009", "46000001|Вода|шт|1|21.5|31|3|2", nullptr},
        // Weight codes: grams in characters 8-12; zero grams sell 1.
        {"2512345001507", "251234500000|Сыр|кг|0.15|250|20|2|1", nullptr},
        {"2512345000009", "251234500000|Сыр|кг|1|250|20|2|1", nullptr},
        {"251234500150", nullptr, nullptr},
        {"25123450015070", nullptr, nullptr},
        {"2512345-01507", nullptr, nullptr},
        {"2512345 01507", nullptr, nullptr},
        {"2599999001507", nullptr, "M2:259999900000"},
        // A discount card typed into the grid is looked up as goods.
        {"2800000000011", nullptr, "M2:2800000000011"},
        // Typed wildcards match only themselves.
        {"%%%%", nullptr, "M2:%%%%"},
        {"48200000000_7", nullptr, "M2:48200000000_7"},
        {"4820000000%17", nullptr, "M2:4820000000%17"},
        // Goods without a known unit, or without stock at the points served.
        {"4820000000400", nullptr, "M4:4820000000400"},
        {"4820000000703", nullptr, "M4:4820000000703"},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.code);
        f.local("delete from list");
        // The rows were removed behind the grid's back. Without the rebind it would still show the
        // line of the previous case and take its new row from there.
        grid->rebind();
        if (c.message) {
            QString text = QString::fromUtf8(c.message);
            // The prefixes M2: and M4: in the table stand for the two long refusals. What follows
            // them is the code as the message must quote it, which for a weight code is the padded
            // one and not the one typed.
            if (text.startsWith("M2:")) text = m2(text.mid(3));
            if (text.startsWith("M4:")) text = m4(text.mid(3));
            dialogs.expect(refusal(text), Answer::OK);
        }
        EXPECT_EQ(scan(QString::fromUtf8(c.code)), c.line != nullptr);
        EXPECT_EQ(f.listRows(), c.line ? QStringList{QString::fromUtf8(c.line)} : QStringList{});
        EXPECT_TRUE(dialogs.done());
        // A refusal must not leave the grid locked, or the cashier could not scan the next code.
        EXPECT_TRUE(grid->allowUpdate());
    }
}

TEST_F(Sales, OfSeveralMatchesTheExactCodeThenTheLowestNumberAndOfEqualStocksTheLowestBatch) {
    // The rows set up one tie for each rule. Codes 1 and 9 differ only in their last character; 20
    // and 21 do as well, and there the higher number is the exact one. Batch 9 competes with batch
    // 10 for goods 100, and its price of 9.5 shows which of them was taken.
    f.main("insert into tovar_code (tovar_code_number, tovar_bar_code, tovar_number) values"
           " (9, '4820000000010', 300), (8, 'ABC12', 100), (20, 'PAK09', 300), (21, 'PAK01', 100);"
           "insert into reestr (reestr_number, point_number, tovar_number, kol, cena_rozn) values (9, 2, 100, 5, 9.5)");
    ASSERT_TRUE(scan("4820000000010"));  // stored as typed: that row
    // The last character is left out of the search, so 4820000000019 matches both ...17, number 1,
    // and ...10, number 9. Neither is exact, and number 1 wins.
    ASSERT_TRUE(scan("4820000000019"));  // neither stored: the lowest number
    ASSERT_TRUE(scan("abc13"));          // letter case ignored
    // Both PAK rows match without the last character. The exact match is also sought without
    // regard to letter case, so PAK01 with number 21 beats PAK09 with number 20.
    ASSERT_TRUE(scan("pak01"));          // the one stored as typed in other case, not the lower PAK09
    EXPECT_EQ(f.listRows(), QStringList({"4820000000010|Вода|шт|1|21.5|31|9|2", "4820000000017|Хлеб|шт|1|9.5|9|1|2",
                                         "ABC12|Хлеб|шт|1|9.5|9|8|2", "PAK01|Хлеб|шт|1|9.5|9|21|2"}));
}

TEST_F(Sales, TheSameCodeTwiceGivesTwoLinesAndTheCursorWaitsOnTheEmptyRow) {
    ASSERT_TRUE(scan("4820000000017"));
    // The cursor has to stand on the empty row again before the next scan, or the second code
    // would be aimed at the line just made.
    EXPECT_EQ(grid->row(), grid->newRowIndex());
    ASSERT_TRUE(scan("4820000000017"));
    EXPECT_EQ(f.listRows(), QStringList({"4820000000017|Хлеб|шт|1|10.01|10|1|1", "4820000000017|Хлеб|шт|1|10.01|10|1|1"}));
    EXPECT_EQ(grid->recordCount(), 2);
    // Rows 0 and 1 are the two lines, so 2 is the empty row. Equal codes are not merged into one
    // line with a quantity of 2.
    EXPECT_EQ(grid->row(), 2);
    EXPECT_EQ(grid->col(), kBarcodeColumn);
    EXPECT_EQ(grid->index(1, kSummaColumn).data().toString(), platform::text::gridStandard(10.01));
    EXPECT_EQ(grid->footer(kSummaColumn), platform::text::format(20.02, "0.00"));
    EXPECT_DOUBLE_EQ(sales->CheckTotal, 20.02);
}

TEST_F(Sales, ARefusalIsShownUntilOKAndTheNextChangeRebindsTheGrid) {
    // One scan takes up all three expectations: Cancel shows the same box again, twice here, and
    // OK ends it.
    dialogs.expect(refusal(m2("4820")), Answer::Cancel).expect(refusal(m2("4820")), Answer::Cancel)
        .expect(refusal(m2("4820")), Answer::OK);
    EXPECT_FALSE(scan("4820"));
    EXPECT_TRUE(dialogs.done());
    // The rebind is put off: the flag stays up after the refusal, and the next change in the grid
    // carries it out and lowers it. Until then the refused row may still be on the screen.
    EXPECT_TRUE(sales->RebindGrid);
    EXPECT_EQ(sales->NewLineTovarCode, 0);
    // Moving to another column is change enough. After it the grid must have left its adding mode,
    // with no trace of the refused code in the table.
    grid->setCol(kNameColumn);
    EXPECT_FALSE(sales->RebindGrid);
    EXPECT_FALSE(grid->addNewMode());
    EXPECT_TRUE(f.listRows().isEmpty());
}

TEST_F(Sales, TheLargestStockOfThePointsServedIsSoldAtItsPrice) {
    // Points holding 3 and 7: the one holding 7.
    ASSERT_TRUE(scan("46000001"));
    // Batch 31 at point 2 holds 7 and costs 21.5, batch 30 at point 1 holds 3 and costs 20. The
    // larger stock decides, not the lower price or the lower batch.
    EXPECT_EQ(f.listRows(), QStringList{"46000001|Вода|шт|1|21.5|31|3|2"});
    // Only point 1 served: its 3.
    f.local("delete from point_access where point_number=2");
    ASSERT_TRUE(scan("46000001"));
    // With point 2 no longer served its batch does not compete, and the same code now sells from
    // batch 30 at 20.
    EXPECT_EQ(f.listRows().last(), "46000001|Вода|шт|1|20|30|3|1");
}

TEST_F(Sales, WithoutSellingBelowZeroAnEmptyFirstBatchIsRefusedListingEveryBatch) {
    // Batch 50 holds 0 and batch 51 holds -2. The largest stock is the one tested, and 0 is
    // already too little when selling below zero is off.
    settings("allow_minus=0");
    const QString text = "По данным учетной системы товара для отгрузки недостаточно.\r\n"
                         "Текущее количество товара \"Ноль\" на торговых точках:\r\n"
                         "\r\nТорговый зал:\t0"
                         "\r\nКафе:\t-2";
    dialogs.expect(refusal(text, "Недостаточно товара для отгрузки."), Answer::OK);
    EXPECT_FALSE(scan("4820000000505"));
    f.main("update reestr set kol=-2 where reestr_number=50; update reestr set kol=-3 where reestr_number=51");
    // The second replacement names the point, because after the first one both points read -2 and
    // a bare number would change the two together.
    dialogs.expect(refusal(QString(text).replace(":\t0", ":\t-2").replace("Кафе:\t-2", "Кафе:\t-3"),
                           "Недостаточно товара для отгрузки."),
                   Answer::OK);
    EXPECT_FALSE(scan("4820000000505"));
    // Only the sign of the first batch counts, not the quantity sold.
    EXPECT_TRUE(scan("2560000020009"));
    // Characters 8 to 12 of the code are 02000, that is 2000 grams or 2 kg. The line is accepted
    // with allow_minus off, as the first batch is above zero.
    EXPECT_EQ(f.listRows(), QStringList{"256000000000|Полкило|кг|2|100|60|6|1"});
    // Selling below zero allowed: the empty batch sells.
    settings("allow_minus=1");
    EXPECT_TRUE(scan("4820000000505"));
    // The stock of batch 50 is -2 by now, and it is still chosen over batch 51 with -3: the choice
    // of the largest stock holds below zero as well.
    EXPECT_EQ(f.listRows().last(), "4820000000505|Ноль|шт|1|5|50|5|1");
}

TEST_F(Sales, WithoutPointsServedEveryCodeIsRefusedOnce) {
    f.local("delete from point_access");
    // One box must be the end of it. The refusal for goods not found at the point would follow
    // from the same empty result, but is not to be shown on top.
    dialogs.expect(Message{"Не заполнен список доступных точек.", "Brovenal", Buttons::OK, Icon::None, 1}, Answer::OK);
    EXPECT_FALSE(scan("4820000000017"));
    EXPECT_TRUE(dialogs.done());
    EXPECT_TRUE(f.listRows().isEmpty());
}

// A failed look-up is shown and reported under the window's place, then
// counts as one without rows.
TEST_F(Sales, AFailedLookUpIsShownAndReportedThenCountsAsOneWithoutRows) {
    const QString place = "Where:\tForm1: perech_BeforeColUpdate\r\nWhat:\t";
    const QString io = "Ошибка ввода-вывода (тест)";
    // The arrange step arms a fault right before the scan, so the number counts statements from
    // there: on the main connection the barcode comes first and the batches second, on the local
    // one the points served come first.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString error, report;
        Message refusal;
    } cases[] = {
        {"the barcode", [] { core::MainConnection().faults().failAt(1); }, io, "(57) " + io,
         refusal(m2("4820000000017"))},
        {"the stock batches", [] { core::MainConnection().faults().failAt(2); }, io, "(57) " + io,
         refusal(m4("4820000000017"))},
        {"the points served", [] { core::LocalConnection().faults().failAt(1); }, io, "(57) " + io,
         Message{"Не заполнен список доступных точек.", "Brovenal", Buttons::OK, Icon::None, 1}},
        {"no tovar_code table", [this] { f.main("DROP TABLE tovar_code"); },
         "Не найдена таблица или запрос 'tovar_code'.", "(-2147217865) Не найдена таблица или запрос 'tovar_code'.",
         refusal(m2("4820000000017"))},
    };
    // The last case drops a table that is not put back, so a case added after it would fail at the
    // barcode look-up.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // Two boxes in this order: the error itself, without a title, then the refusal the cashier
        // would see if the look-up had simply found nothing.
        dialogs.expect(Message{c.error, "", Buttons::OK, Icon::None}, Answer::OK).expect(c.refusal, Answer::OK);
        EXPECT_FALSE(scan("4820000000017"));
        EXPECT_TRUE(dialogs.done());
        // The report adds the error number, which the box does not show, and names the window's
        // handler as the place whichever look-up failed.
        EXPECT_EQ(f.folder.lastErrorRecord(), place + c.report + "\r\n");
        EXPECT_TRUE(f.listRows().isEmpty());
    }
}

TEST_F(Sales, TheBuyersDiscountPricesTheNewLineHalfToEven) {
    // Buyer 20 has a discount of 5 %. The new line must take it from the open check, so the value
    // is also stored by update() before the first scan.
    core::form1State().Form1Data.setValue("point2_number", 20);
    core::form1State().Form1Data.update();
    f.main("update reestr set cena_rozn=10.1 where reestr_number=10");  // 9.595 stored below the half: 9.59
    ASSERT_TRUE(scan("4820000000017"));
    f.main("update reestr set cena_rozn=250.5 where reestr_number=20");  // 237.975 stored below: 237.97
    ASSERT_TRUE(scan("2512345000009"));
    // The rounding works on the binary value: 10.1 * 0.95 reads as 9.595, a half that would go to
    // the even 9.60, but the stored number lies below it and gives 9.59. In the same way 250.5 *
    // 0.95 gives 237.97 and not 237.98.
    EXPECT_EQ(f.listRows(), QStringList({"4820000000017|Хлеб|шт|1|9.59|10|1|1", "251234500000|Сыр|кг|1|237.97|20|2|1"}));
}

TEST_F(Sales, ALineThatCannotBeSavedIsNotSavedAtAll) {
    dialogs.lenient = true;
    // A scan without faults measures how many local statements one line takes. The loop then fails
    // them one after another, so statements added to the code later are covered without changing
    // this test.
    core::LocalConnection().faults().clear();
    ASSERT_TRUE(scan("4820000000017"));
    const int n = core::LocalConnection().faults().count();
    bool sawFailure = false;
    int stored = 0;
    for (int i = 1; i <= n; ++i) {
        SCOPED_TRACE(i);
        f.local("delete from list");
        grid->rebind();
        core::LocalConnection().faults().failAt(i);
        scan("4820000000017");
        // The answer is taken before clear(), and the table is read after it, so a fault that was
        // armed but not reached cannot strike the checks instead.
        const bool tripped = core::LocalConnection().faults().tripped();
        core::LocalConnection().faults().clear();
        const QStringList rows = f.listRows();
        // Both outcomes are allowed, because a failing statement does not always prevent the save.
        // A line with only some of its fields is not.
        EXPECT_TRUE(rows.isEmpty() || rows == QStringList{"4820000000017|Хлеб|шт|1|10.01|10|1|1"});
        if (tripped && rows.isEmpty()) sawFailure = true;
        // Each round starts from an empty table, so this adds 0 or 1. The first scan, which
        // measured the statements, is not counted here; it is the extra one in the journal
        // comparison at the end.
        stored += int(rows.size());
        // The grid shows what the table holds.
        EXPECT_EQ(grid->recordCount(), rows.size());
    }
    // Guards the test itself: if no fault had prevented a save, the comparisons above would have
    // shown nothing about failures.
    EXPECT_TRUE(sawFailure);
    EXPECT_TRUE(f.folder.errorReport().contains("Form1: perech_AfterColUpdate"));
    // Journalled once for each line stored, never for one that was not.
    EXPECT_EQ(f.journal().count(platform::text::encode1251(";Новая стр.;")), stored + 1);
}

// ---- Keys and the cursor -------------------------------------------------------

TEST_F(Sales, KeysBoundToGoodsTypeTheirBarcode) {
    // Three kinds of binding: key 81 with a barcode, key 87 with NULL, and key 50, the digit 2,
    // with a barcode that must be ignored.
    f.local("insert into keyboard (Keycode, Barcode, KeyDescribe) values (81, '4820000000017', 'Q'), (87, NULL, 'W'),"
            " (50, '46000001', '2')");
    // A bound key: the barcode, then the cell is left and the code checked.
    ASSERT_TRUE(grid->beginEdit(grid->newRowIndex(), kBarcodeColumn));
    // Stands for the letter the key itself has typed. The look-up happens when the key is released
    // and has to replace that letter with the barcode.
    grid->setEditText("q");
    grid->keyUp(81, 0);
    EXPECT_EQ(f.listRows(), QStringList{"4820000000017|Хлеб|шт|1|10.01|10|1|1"});
    EXPECT_EQ(grid->row(), grid->newRowIndex());
    EXPECT_EQ(grid->col(), kBarcodeColumn);
    // A key bound to nothing empties the cell.
    ASSERT_TRUE(grid->beginEdit(grid->newRowIndex(), kBarcodeColumn));
    grid->setEditText("w");
    grid->keyUp(87, 0);
    // The binding exists but its barcode is NULL. The typed letter has to go, or it would become
    // part of the next code.
    EXPECT_EQ(grid->editText(), "");
    // The main keyboard's digits are never looked up.
    grid->setEditText("2");
    grid->keyUp(50, 0);
    // Key 50 has a barcode in the table, but digits must stay digits, or a code could not be typed
    // by hand.
    EXPECT_EQ(grid->editText(), "2");
    // Drops the digit left in the cell, so that it is not taken for a code when the next key
    // leaves the cell.
    grid->cancelEdit();
    EXPECT_EQ(f.listRows().size(), 1);
    // A key that types nothing into the cell (F5) is checked all the same.
    f.local("insert into keyboard (Keycode, Barcode, KeyDescribe) values (116, '2800000000011', 'F5')");
    dialogs.expect(refusal(m2("2800000000011")), Answer::OK);
    // No cell is being edited at this point. The barcode bound to the key is entered and checked
    // anyway, and here it is refused like one that was typed.
    grid->keyUp(116, 0);
    EXPECT_EQ(f.listRows().size(), 1);
    f.local("update keyboard set Barcode='46000001' where Keycode=116");
    grid->keyUp(116, 0);
    EXPECT_EQ(f.listRows().value(1), "46000001|Вода|шт|1|21.5|31|3|2");
}

TEST_F(Sales, AnExistingLinesBarcodeIsNeverEntered) {
    ASSERT_TRUE(scan("4820000000017"));
    grid->setCurrentCell(0, kBarcodeColumn);
    // The cursor is sent on to the quantity, the cell that can be changed in an existing line. The
    // barcode fixes the goods, the batch and the price, so a change there would leave them out of
    // step.
    EXPECT_EQ(grid->col(), kKolColumn);
    EXPECT_FALSE(grid->editable(0, kBarcodeColumn));
    EXPECT_FALSE(grid->typeCell(0, kBarcodeColumn, "46000001"));
    EXPECT_FALSE(grid->typeCell(0, kNameColumn, "Икра"));
    // No quantity before a barcode.
    grid->setCurrentCell(grid->newRowIndex(), kKolColumn);
    // The same rule the other way round: on the empty row the cursor is sent back to the barcode,
    // since a quantity without goods has no meaning.
    EXPECT_EQ(grid->col(), kBarcodeColumn);
    EXPECT_EQ(f.listRows(), QStringList{"4820000000017|Хлеб|шт|1|10.01|10|1|1"});
}

// ---- Quantities and the journal ----------------------------------------------------

struct QuantityCase {
    const char* typed;
    QChar separator;
    const char* stored;  // nullptr: M6
};

TEST_F(Sales, QuantitiesTyped) {
    ASSERT_TRUE(scan("4820000000017"));
    // A comma is accepted only while it is the separator in force, a point under either setting.
    // The value must be above 0, and 9999 passes where 10000 does not. Signs, letters, exponents
    // and blank input are refused, but blanks around a number are not.
    const QuantityCase cases[] = {
        {"0.5", u'.', "0.5"},  {"1,5", u',', "1.5"}, {"1.5", u',', "1.5"}, {" 2 ", u'.', "2"},
        {"9999", u'.', "9999"}, {"1,5", u'.', nullptr}, {"10000", u'.', nullptr}, {"0", u'.', nullptr},
        {"0.0", u'.', nullptr}, {"-1", u'.', nullptr}, {"abc", u'.', nullptr}, {"2abc", u'.', nullptr},
        {"", u'.', nullptr},    {"   ", u'.', nullptr}, {"1e3", u'.', nullptr},
    };
    for (const QuantityCase& c : cases) {
        SCOPED_TRACE(c.typed);
        platform::text::setDecimalSeparator(c.separator);
        // Every case starts from 1, so a refused entry shows itself by the 1 left in the table.
        f.local("update list set kol=1");
        grid->rebind();
        if (!c.stored) dialogs.expect(refusal(kM6), Answer::OK);
        EXPECT_EQ(grid->typeCell(0, kKolColumn, QString::fromUtf8(c.typed)), c.stored != nullptr);
        EXPECT_EQ(f.listRows().value(0).section(u'|', 3, 3), c.stored ? c.stored : "1");
        EXPECT_TRUE(dialogs.done());
    }
    // The separator belongs to the process and not to the fixture; without the reset the following
    // tests would format numbers with the last one set.
    platform::text::resetSeparators();
}

TEST_F(Sales, EveryEditIsJournalledOnceItIsSaved) {
    // With a comma in force the journal writes 10,01 and 2,5, which is what the expected lines
    // below rely on.
    platform::text::setDecimalSeparator(u',');
    ASSERT_TRUE(scan("4820000000017"));
    ASSERT_TRUE(grid->typeCell(0, kKolColumn, "2,5"));
    dialogs.expect(refusal(kM6), Answer::OK);
    EXPECT_FALSE(grid->typeCell(0, kKolColumn, "0"));
    // A saved edit leaves a pair of entries, before and after. The refused 0 leaves the first of
    // the pair alone, so an entry without its partner means that the change was not made.
    EXPECT_EQ(f.journal(), SalesFolder::journalBytes({
                               journalLine("Новая стр.", "4820000000017", "Хлеб", "1", "10,01"),
                               journalLine("Ред-е стр. До измен.", "4820000000017", "Хлеб", "1", "10,01"),
                               journalLine("Ред-е стр. После измен.", "4820000000017", "Хлеб", "2,5", "10,01"),
                               journalLine("Ред-е стр. До измен.", "4820000000017", "Хлеб", "2,5", "10,01"),
                           }));
    // Here 2.5 * 10.01 is rounded up from its decimal form, unlike the price of a new line, which
    // follows the binary value. The two roundings are not interchangeable.
    EXPECT_EQ(grid->footer(kSummaColumn), "25,03");  // 25.025 is a half as shown, though stored below it
    platform::text::resetSeparators();
}

// ---- Deleting lines and clearing the check ------------------------------------------

TEST_F(Sales, DeletingALineFollowsTheAdministratorsRules) {
    ASSERT_TRUE(scan("4820000000017"));
    ASSERT_TRUE(scan("46000001"));
    const QString bread = "4820000000017|Хлеб|шт|1|10.01|10|1|1";
    // Deleting forbidden: refused and journalled.
    settings("allow_delete=0");
    dialogs.expect(Message{"Удаление товаров из чека запрещено администратором.", "Brovenal", Buttons::OK,
                           Icon::Exclamation, 1},
                   Answer::OK);
    // The quantity column is used because the cursor cannot stay on the barcode of an existing
    // line.
    grid->setCurrentCell(0, kKolColumn);
    grid->deleteRow();
    EXPECT_EQ(f.listRows().size(), 2);
    // A reason asked: blanks or Cancel are no reason.
    settings("allow_delete=1, conf_delete=1");
    const Message empty{"Основание для удаления не может быть пустым.", "Brovenal", Buttons::OK, Icon::Exclamation, 1};
    const QString prompt = "Введите основание для удаления чека. В основании укажите причины очистки списка.";
    // Each attempt takes two steps: the first gives blanks and the second is cancelled, and both
    // end in the same box. The two deleteRow calls below use them up in this order.
    dialogs.expectInput(QString("   "), prompt).expect(empty, Answer::OK).expectInput(std::nullopt).expect(empty, Answer::OK);
    grid->deleteRow();
    grid->deleteRow();
    EXPECT_EQ(f.listRows().size(), 2);
    // With a reason.
    dialogs.expectInput(QString(" брак "));
    // The reason is trimmed before it is journalled: " брак " appears as "Основание: брак".
    grid->deleteRow();
    EXPECT_EQ(f.listRows(), QStringList{"46000001|Вода|шт|1|21.5|31|3|2"});
    // Without a reason asked, the last line.
    settings("conf_delete=0");
    grid->setCurrentCell(0, kKolColumn);
    grid->deleteRow();
    EXPECT_TRUE(f.listRows().isEmpty());
    EXPECT_TRUE(dialogs.done());
    // The deletion forbidden by the administrator has an entry, the two attempts without a reason
    // have none. When no reason is asked for, the last field still holds "Основание: " with
    // nothing after it.
    EXPECT_EQ(f.journal(), SalesFolder::journalBytes({
                               journalLine("Новая стр.", "4820000000017", "Хлеб", "1", "10.01"),
                               journalLine("Новая стр.", "46000001", "Вода", "1", "21.5"),
                               journalLine("Отказано в удалении строки чека", "4820000000017", "Хлеб", "1", "10.01"),
                               journalLine("Удал. стр.", "4820000000017", "Хлеб", "1", "10.01", "Основание: брак"),
                               journalLine("Удал. стр.", "46000001", "Вода", "1", "21.5", "Основание: "),
                           }));
    Q_UNUSED(bread);
    // The footer at once, the large total when the timer fires.
    EXPECT_EQ(grid->footer(kSummaColumn), "0.00");
    EXPECT_TRUE(sales->Timer1.isActive());
    // The comma tells the untouched starting text from a refreshed total, which is written with
    // the separator in force, a point here. So this shows that the handler has not run yet.
    EXPECT_EQ(sales->RedSumma, "0,00");
    // Called by hand, as the test runs no event loop in which the timer could fire.
    sales->Timer1_Timer();
    EXPECT_FALSE(sales->Timer1.isActive());
    EXPECT_EQ(sales->RedSumma, platform::text::format(0, "0.00"));
}

TEST_F(Sales, ACallerThatReadsTheLinesAgainHasTheGridShowThem) {
    ASSERT_TRUE(scan("4820000000017"));
    f.local("delete from list");
    // The rows were deleted by SQL and the recordset read again without the grid's knowledge.
    // perech_AfterUpdate has to bring the grid and its footer in line with them.
    f.ListData.requery();
    sales->perech_AfterUpdate();
    EXPECT_EQ(grid->recordCount(), 0);
    EXPECT_EQ(grid->footer(kSummaColumn), "0.00");
}

TEST_F(Sales, TheLargeTotalFollows200msAfterTheFirstOfQuickSaves) {
    ASSERT_TRUE(scan("4820000000017"));
    EXPECT_TRUE(sales->Timer1.isActive());
    EXPECT_EQ(sales->Timer1.interval(), 200);
    // A restart would set the remaining time back to the full 200 ms. Comparing it with the time
    // left after the first scan shows that a quick second save does not put the refresh off.
    const int left = sales->Timer1.remainingTime();
    ASSERT_TRUE(scan("4820000000017"));
    EXPECT_LE(sales->Timer1.remainingTime(), left);  // not restarted
    EXPECT_EQ(sales->RedSumma, "0,00");
    sales->Timer1_Timer();
    // The one delayed refresh covers both saves: 2 * 10.01 = 20.02.
    EXPECT_EQ(sales->RedSumma, platform::text::format(20.02, "0.00"));
}

TEST_F(Sales, ClearingTheCheck) {
    // Empty.
    dialogs.expect(Message{"Чек пуст.", "Brovenal", Buttons::OK, Icon::Information, 1}, Answer::OK);
    sales->btnClear_Click();
    EXPECT_TRUE(f.journal().isEmpty());
    for (const char* code : {"4820000000017", "46000001", "2512345001507"}) ASSERT_TRUE(scan(code));
    // Kept so that the attempts below can be compared with it: neither a forbidden nor an
    // abandoned clearing may add a byte.
    const QByteArray added = f.journal();
    // The journal must name the check that was cleared, and check() gives the new number once the
    // clearing is done.
    const int before = check();
    // Forbidden: nothing written.
    settings("allow_delete=0");
    dialogs.expect(Message{"Очистка и удаление чека запрещена администратором.", "Brovenal", Buttons::OK,
                           Icon::Exclamation, 1},
                   Answer::OK);
    sales->btnClear_Click();
    // Asked, answered No; then a reason of blanks.
    settings("allow_delete=1, conf_delete=1");
    const Message question{"Действительно хотите очистить и удалиь чек?", "Brovenal", Buttons::YesNo, Icon::Question, 1};
    // The first click ends with No. The second goes on to the reason and fails on the blanks, so
    // two clicks take up four expectations.
    dialogs.expect(question, Answer::No).expect(question, Answer::Yes).expectInput(QString(" "))
        .expect(Message{"Основание для удаления не может быть пустым!", "Brovenal", Buttons::OK, Icon::None, 1},
                Answer::OK);
    sales->btnClear_Click();
    sales->btnClear_Click();
    EXPECT_EQ(f.listRows().size(), 3);
    // Unlike a refused deletion of one line, a refused clearing leaves no journal entry.
    EXPECT_EQ(f.journal(), added);
    // Cleared: one journal line per line, then a new check.
    settings("conf_delete=0");
    dialogs.expect(question, Answer::Yes);
    bool focused = false;
    sales->focusGrid = [&] { focused = true; };
    sales->btnClear_Click();
    EXPECT_TRUE(dialogs.done());
    EXPECT_TRUE(focused);
    EXPECT_TRUE(f.listRows().isEmpty());
    EXPECT_EQ(grid->recordCount(), 0);
    // A new check must take a higher number, because the old one is already used in the journal.
    EXPECT_GT(check(), before);
    // These entries name the button as their event and not a line deletion, and they carry the old
    // number in before.
    const auto cleared = [&](const char* bc, const char* goods, const char* kol, const char* price) {
        return QStringList{"10:15:30", QString::number(before), "Кнопка <Удалить чек>", "Покупатель", bc, goods, kol,
                           price, "Основание: "}
            .join(u';');
    };
    EXPECT_EQ(f.journal(), added + platform::text::encode1251(cleared("4820000000017", "Хлеб", "1", "10.01") + "\r\n" +
                                                              cleared("46000001", "Вода", "1", "21.5") + "\r\n" +
                                                              cleared("251234500000", "Сыр", "0.15", "250") + "\r\n"));
    EXPECT_EQ(grid->footer(kSummaColumn), "0.00");
}

// ---- A new check -------------------------------------------------------------------

TEST_F(Sales, ANewCheckCarriesTheDefaultsAndItsLabels) {
    f.local("update settings set point2_number=20");
    // open() has already made a check with the former settings. The second call is the one that
    // reads the buyer just set.
    sales->CreateNewGIN();
    const int n = check();
    // The fields are the number, point 0, buyer 20, the two dates, article 1, cashier 5, the sum 0
    // and the fiscal mark.
    EXPECT_EQ(f.naklRows(), QStringList{QString::number(n) + "|0|20|2026-12-19|2026-12-19|1|5|0|false"});
    EXPECT_EQ(sales->header.point2_name, "Иванов И. И.");
    EXPECT_EQ(sales->header.articl_name, "Розничная продажа");
    EXPECT_EQ(sales->header.nakl_number, QString::number(n));
    EXPECT_EQ(sales->header.user_name, "петрова");
    // The discount comes from buyer 20, whose 5 % is held as the fraction 0.05.
    EXPECT_EQ(sales->header.skidka, platform::text::format(0.05, "#0.00%"));
}

TEST_F(Sales, ANewCheckReplacesTheOldOneWholeOrNotAtAll) {
    QStringList oldNakl, oldList;
    FaultSweep sweep;
    sweep.arrange = [&] {
        dialogs.lenient = true;
        // The check refers to the grid and has to go first. Both are rebuilt below on the new
        // rows.
        sales.reset();
        grid.reset();
        f.local("delete from nakl; delete from list;"
                "insert into nakl (nakl_number, point1_number, point2_number, date_utv, date_nakl, articl_number,"
                " user_number, sum_rozn, fiscal_document) values (700, 0, 20, '2026-12-18', '2026-12-18', 1, 5, 0, 0);"
                "insert into list (tovar_bar_code, tovar_name, kol, cena_rozn) values ('4820000000017', 'Хлеб', 1, 10.01)");
        // The header row was replaced by SQL, so the shared recordset is opened again; otherwise
        // CreateNewGIN would work from the row of the previous round.
        core::form1State().Form1Data = core::OpenStatic("select * from nakl", core::LocalConnection());
        f.ListData.requery();
        grid = std::make_unique<CheckGrid>(f.ListData);
        sales = std::make_unique<SalesCheck>(*grid);
        oldNakl = f.naklRows();
        oldList = f.listRows();
    };
    sweep.seam = [] () -> platform::FaultSeam& { return core::LocalConnection().faults(); };
    sweep.act = [&] { sales->CreateNewGIN(); };
    sweep.check = [&](const SweepStep&) {
        const QStringList nakl = f.naklRows();
        // Whichever statement fails, there must be one header row: none would leave the cashier
        // without a check, two would leave it unclear which is open.
        ASSERT_EQ(nakl.size(), 1);
        // The header decides what the list must hold. If it is still the old one, its line has to
        // be there too; a cleared list under the old header would be a check half replaced.
        if (nakl == oldNakl) {
            EXPECT_EQ(f.listRows(), oldList);
        } else {
            // A failed settings read gives its default (the buyer, the article), as the getters do.
            EXPECT_TRUE(f.listRows().isEmpty());
            // Field 0 is the number, 3 and 4 are the dates and 6 is the cashier. The buyer in
            // field 2 and the article in field 5 are left out, as they may be the defaults.
            EXPECT_GT(nakl[0].section(u'|', 0, 0).toInt(), 700);
            EXPECT_EQ(nakl[0].section(u'|', 3, 4), "2026-12-19|2026-12-19");
            EXPECT_EQ(nakl[0].section(u'|', 6, 6), "5");
        }
        // The header recordset shows what the table holds.
        ASSERT_TRUE(core::form1State().Form1Data.isOpen());
        EXPECT_EQ(core::form1State().Form1Data.value("nakl_number").toString(), nakl[0].section(u'|', 0, 0));
    };
    // A sweep that met hardly any statement would pass without proving anything, so a least number
    // of steps is demanded.
    EXPECT_GT(sweep.run(), 3);
}

// ---- The discount card -------------------------------------------------------------

TEST_F(Sales, ACardRepricesEveryLineFromTheCurrentRetailPrice) {
    ASSERT_TRUE(scan("4820000000017"));
    ASSERT_TRUE(scan("46000001"));
    dialogs.expect("Данная карта заблокирована. Обратитесь к администратору.");
    EXPECT_EQ(cashier::EnterDiscountCard("2800000000028"), cashier::CardWindow::Closes);
    dialogs.expect("Неизвестная ошибка. Не могу найти клиента с номером 22 в справочнике клиентов.");
    EXPECT_EQ(cashier::EnterDiscountCard("2800000000035"), cashier::CardWindow::Closes);
    dialogs.expect("Данная карта отстутствует в справочнике. Обратитесь к администратору.");
    // A refusal of a well-formed card closes the window. The code below is one character short,
    // and there the window stays open so that it can be corrected.
    EXPECT_EQ(cashier::EnterDiscountCard("2800000000097"), cashier::CardWindow::Closes);
    dialogs.expect("Неверный штрих-код. Откорректируйте.");
    EXPECT_EQ(cashier::EnterDiscountCard("280000000001"), cashier::CardWindow::StaysOpen);
    // None of the four refusals may have touched the buyer, who is still the default one, number
    // 10.
    EXPECT_EQ(core::form1State().Form1Data.value("point2_number").toInt(), 10);
    // A card of 5 %, its check digit not compared.
    EXPECT_EQ(cashier::EnterDiscountCard("2800000000019"), cashier::CardWindow::Closes);
    // The card sets the buyer; the prices change in this separate step, which the caller has to
    // make after the window closes.
    sales->repriceByCard();
    // The prices are 10.01 * 0.95 = 9.5095, rounded to 9.51, and 21.5 * 0.95 = 20.425, rounded to
    // 20.43. The batch and the point of each line stay.
    EXPECT_EQ(f.listRows(), QStringList({"4820000000017|Хлеб|шт|1|9.51|10|1|1", "46000001|Вода|шт|1|20.43|31|3|2"}));
    EXPECT_EQ(f.naklRows().value(0).section(u'|', 2, 2), "20");
    EXPECT_EQ(sales->header.point2_name, "Иванов И. И.");
    EXPECT_EQ(sales->header.skidka, platform::text::format(0.05, "#0.00%"));
    EXPECT_EQ(grid->footer(kSummaColumn), platform::text::format(29.94, "0.00"));
    EXPECT_DOUBLE_EQ(sales->CheckTotal, 9.51 + 20.43);
    EXPECT_EQ(grid->row(), grid->newRowIndex());
    // The window cancelled: the buyer stays, prices follow the back office.
    f.main("update reestr set cena_rozn=12 where reestr_number=10");
    sales->repriceByCard();
    // 12 * 0.95 = 11.4. The base is the batch's present price and not the 9.51 in the line, so
    // repeated repricing does not stack the discount.
    EXPECT_EQ(f.listRows().value(0), "4820000000017|Хлеб|шт|1|11.4|10|1|1");
    // Code 0: the default buyer and full prices.
    dialogs.expect("Скидка удалена!");
    EXPECT_EQ(cashier::EnterDiscountCard("0"), cashier::CardWindow::Closes);
    sales->repriceByCard();
    // With the default buyer the full prices return, and the bread costs 12, the price in the back
    // office now, not the 10.01 it was scanned at.
    EXPECT_EQ(f.listRows(), QStringList({"4820000000017|Хлеб|шт|1|12|10|1|1", "46000001|Вода|шт|1|21.5|31|3|2"}));
    EXPECT_EQ(sales->header.point2_name, "Покупатель");
    EXPECT_TRUE(dialogs.done());
}

TEST_F(Sales, RepricingChangesEveryPriceOrNone) {
    QStringList oldList;
    FaultSweep sweep;
    sweep.arrange = [&] {
        dialogs.lenient = true;
        f.local("delete from list; update nakl set point2_number=10");
        // The buyer was set back by SQL. Without the requery the recordset would still hold buyer
        // 20 from the previous round, and the scans would be priced with the discount.
        core::form1State().Form1Data.requery();
        grid->rebind();
        scan("4820000000017");
        scan("46000001");
        scan("2512345001507");
        oldList = f.listRows();
        // Left without update() on purpose of the case: the new buyer is still a pending edit, and
        // repriceByCard has to store it together with the prices.
        core::form1State().Form1Data.setValue("point2_number", 20);
    };
    sweep.seam = [] () -> platform::FaultSeam& { return core::LocalConnection().faults(); };
    sweep.act = [&] { sales->repriceByCard(); };
    sweep.check = [&](const SweepStep& s) {
        const QString buyer = f.naklRows().value(0).section(u'|', 2, 2);
        // The stored buyer tells which list is right. Buyer 10 with changed prices, or buyer 20
        // with old ones, would mean that the two were not saved as one.
        if (buyer == "10") {
            EXPECT_EQ(f.listRows(), oldList);
        } else {
            EXPECT_EQ(buyer, "20");
            // The third price is 250 * 0.95 = 237.5; the weighed quantity 0.15 is left alone.
            EXPECT_EQ(f.listRows(), QStringList({"4820000000017|Хлеб|шт|1|9.51|10|1|1", "46000001|Вода|шт|1|20.43|31|3|2",
                                                 "251234500000|Сыр|кг|0.15|237.5|20|2|1"}));
        }
        // After a failure the pending buyer must be gone from memory too, or the next update()
        // would store buyer 20 beside the old prices.
        EXPECT_EQ(core::form1State().Form1Data.value("point2_number").toString(), buyer);
        EXPECT_EQ(grid->recordCount(), 3);
        // The screen is compared with the table line by line, so a rollback that reached the table
        // but not the grid is caught. The edit role gives the bare value without the display
        // format.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(grid->index(i, perechColumnIndex("cena_rozn")).data(Qt::EditRole).toString(),
                      f.listRows()[i].section(u'|', 4, 4));
    };
    EXPECT_GT(sweep.run(), 3);
}

}  // namespace
