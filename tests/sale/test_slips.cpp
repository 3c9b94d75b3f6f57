// The receipt slips: what each layout prints for the open check and for a
// duplicate, in which forms, where and in which font.
#include "sale/slips.h"
#include "core/frontstate.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "fixtures/slip_shop.h"
#include "platform/text/numfmt.h"
#include "support/pdf_probe.h"
#include "support/scripted_dialogs.h"

#include <QFontInfo>
#include <QSet>

#include <gtest/gtest.h>

using namespace testsupport;
using namespace platform::report;
namespace t = platform::text;

namespace {

// Each control printed exactly once, with this text.
void expectTexts(const Document& doc, std::initializer_list<std::pair<const char*, QString>> want) {
    // texts() gives one entry per printing, so a control of the line section fails here if the
    // check has two lines. Use this helper with checks of one line.
    for (const auto& [control, text] : want) EXPECT_EQ(doc.texts(control), QStringList{text}) << control;
}

// Runs slips against a shop database with a fixed clock and fixed separators, so the expected
// texts don't depend on the machine's locale or time. Tests add lines to the open check, then
// print it through slipOf.
class Slips : public ::testing::Test {
protected:
    void SetUp() override {
        t::setDecimalSeparator(u'.');
        t::setGroupSeparator(u',');
        t::setDateSeparator(u'.');
    }
    // The separators are shared by the whole process; without the reset a comma set in one test
    // would carry over to later ones.
    void TearDown() override { t::resetSeparators(); }

    void local(const QString& sql) { shop.local(sql); }
    void addLine(const QString& name, double kol, double price) { shop.addLine(name, kol, price); }
    // A slip of the open check as a posting prints it.
    static Document slipOf(int slipWidth, int leftMargin = 0) {
        // The result is used without a null check, so pass 0, 1 or 2; other widths have no layout.
        auto slip = sale::CreateSlipLayout(slipWidth);
        // The connection and margin must be in place before ReportRun, which reads the data and
        // places the controls.
        ReportBindConnection(*slip, core::LocalConnection());
        ReportSetLeftMargin(*slip, float(leftMargin));
        return ReportRun(*slip);
    }

    SlipShop shop;
    ScriptedDialogs dialogs;  // a slip shows nothing
    ClockScope clock{QDateTime(QDate(2024, 3, 15), QTime(9, 7, 5))};
};

TEST_F(Slips, NarrowSlipPrintsAmountThenQuantityTimesPriceAndTotal) {
    addLine("Яблоки", 0.75, 12.5);
    // 0.75 x 12.50 is 9.375 and prints as 9.38. The narrow slip shows quantities with three
    // decimals, so 0.75 becomes 0.750.
    struct {
        char16_t separator;
        QString amount, kol, price;
    } cases[] = {{u'.', "9.38", "0.750", "12.50"}, {u',', "9,38", "0,750", "12,50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(QChar(c.separator)).toStdString());
        // Changed between two runs over the same data: the separator is picked up when the slip is
        // printed.
        t::setDecimalSeparator(c.separator);
        const Document doc = slipOf(0);
        expectTexts(doc, {{"Label2", "Slip No."}, {"Field3", "77"}, {"Label1", "Date"}, {"Field2", "15.03.2024"},
                          {"Field8", "9:07"}, {"Field1", "Яблоки"}, {"Field6", c.amount}, {"Label4", "A"},
                          {"Field4", c.kol}, {"Label3", "x"}, {"Field5", c.price}, {"Label5", "Summa"},
                          {"Field7", c.amount}, {"Label6", "Кассир"}, {"Label11", "Нефискальный чек"}});
        // The amount and "A" share the first row; quantity, "x" and price the second.
        EXPECT_EQ(doc.item("Label4")->rect.top(), doc.item("Field6")->rect.top());
        EXPECT_GT(doc.item("Label4")->rect.left(), doc.item("Field6")->rect.left());
        // Positions are in twips, 20 to a point, so the second row lies 21.25 points below the
        // first.
        for (const char* second : {"Field4", "Label3", "Field5"})
            EXPECT_EQ(doc.item(second)->rect.top(), doc.item("Field6")->rect.top() + 425) << second;
    }
}

// Lines and total are rounded from the digits they are shown with, halves
// away from zero, whatever their binary values (0.751 x 95.00 is
// 71.3449999... in binary, 2.675 and 1.005 lie below their halves too).
TEST_F(Slips, LinesAndTotalRoundFromTheirShownDigits) {
    t::setDecimalSeparator(u',');
    addLine("Сыр", 0.751, 95.00);
    addLine("Вино", 1, 1425);
    addLine("Кофе", 1, 2.675);
    addLine("Чай", 1, 1.005);
    addLine("Соль", 1, 0.125);
    // The total is rounded once, from the unrounded products: 71.345 + 1425 + 2.675 + 1.005 +
    // 0.125 = 1500.15. Adding the printed amounts would give 1500.17, so with several halves the
    // two may differ.
    struct {
        int width;
        QStringList amounts, prices;
        QString total;
    } cases[] = {
        {0, {"71,35", "1425,00", "2,68", "1,01", "0,13"}, {"95,00", "1425,00", "2,68", "1,01", "0,13"}, "1500,15"},
        {2, {"71,35", "1 425,00", "2,68", "1,01", "0,13"}, {"95,00", "1 425,00", "2,68", "1,01", "0,13"}, "1500,15"},
    };
    // Shows in the wide slip's lines as 1 425,00; the narrow slip and both totals stay ungrouped.
    t::setGroupSeparator(u' ');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const Document doc = slipOf(c.width);
        EXPECT_EQ(doc.texts("Field6"), c.amounts);
        EXPECT_EQ(doc.texts("Field5"), c.prices);
        EXPECT_EQ(doc.texts("Field7"), QStringList{c.total});
    }
    // So 71,35 and 1425,00 add up to the total printed below them.
    local("delete from list where tovar_name in ('Кофе', 'Чай', 'Соль')");
    // With one half left, 71.345 + 1425 = 1496.345 rounds to 1496,35, equal to the sum of the
    // printed amounts.
    EXPECT_EQ(slipOf(0).texts("Field7"), QStringList{"1496,35"});
}

TEST_F(Slips, WideSlipGroupsThousandsInLinesButNotInTheTotal) {
    // Above a thousand, so that grouping appears in price and amount. The quantity prints as a
    // plain 1 here, without the three decimals of the narrow slip.
    addLine("Телевизор", 1, 1234.5);
    expectTexts(slipOf(2), {{"Label2", "Чек №"}, {"Field3", "77"}, {"Label1", "Дата"}, {"Field2", "15.03.2024"},
                            {"Field8", "9:07"}, {"Label7", "Товар"}, {"Label8", "Кол-во"}, {"Label9", "Цена"},
                            {"Label10", "Сумма"}, {"Field1", "Телевизор"}, {"Field4", "1"}, {"Field5", "1,234.50"},
                            {"Field6", "1,234.50"}, {"Label5", "Сумма"}, {"Field7", "1234.50"},
                            {"Label6", "Кассир"}, {"Label11", "Нефискальный чек"}});
}

// A name too long for its box wraps within it, onto as many rows as it
// needs; the line's section grows by as much, and what follows moves down.
TEST_F(Slips, LongGoodsNameWrapsWithinItsBoxAndItsLineGrows) {
    // The wide slip has the other fields beside the name, so none of them moves when it grows. The
    // narrow slip has quantity, price and a rule under the name, and these shift down.
    struct {
        int width;
        const char* name;
        int detail;                       // the section's design height
        std::vector<const char*> below;   // move down with the name's growth
        std::vector<const char*> beside;  // stay on the line's first row
    } cases[] = {
        {2, "Яблоки голден отборные импортные", 210, {}, {"Field4", "Field5", "Field6"}},
        {0, "Яблоки голден отборные импортные, фасованные в ящики", 750, {"Field4", "Label3", "Field5", "Line1"},
         {"Field6", "Label4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        local("delete from list");
        addLine(c.name, 1, 10);
        addLine("Хлеб", 1, 5);
        const Document doc = slipOf(c.width);
        // Baseline with short names in both lines. It overwrites the names in the database, so it
        // has to run after the slip with the long name has been printed.
        const Document plain = [&] {
            local("update list set tovar_name = 'Хлеб'");
            return slipOf(c.width);
        }();
        const Item* name = doc.item("Field1");
        const Item* designed = plain.item("Field1");
        // Fatal, because the comparisons below read through both pointers.
        ASSERT_TRUE(name && designed);
        const int growth = name->rect.height() - designed->rect.height();
        EXPECT_GT(growth, 0);
        EXPECT_EQ(name->rect.topLeft(), designed->rect.topLeft());
        EXPECT_EQ(name->rect.width(), designed->rect.width());
        for (const char* control : c.below)
            EXPECT_EQ(doc.item(control)->rect, plain.item(control)->rect.translated(0, growth)) << control;
        for (const char* control : c.beside)
            EXPECT_EQ(doc.item(control)->rect.top(), name->rect.top()) << control;
        // The next line starts from the design again; the footer and the roll move down.
        const int lineTop = name->rect.top();
        // item() takes the occurrence as its second argument; the distance between the first and
        // second name is the height of the first line's section.
        const int grownDetail = doc.item("Field1", 1)->rect.top() - lineTop;
        EXPECT_EQ(grownDetail, c.detail + growth);  // the room below the lowest control stays
        EXPECT_EQ(doc.item("Field1", 1)->rect.height(), designed->rect.height());
        // Of the two lines only the first grew, so the footer and the page height move by that one
        // difference.
        EXPECT_EQ(doc.item("Field7")->rect.top(), plain.item("Field7")->rect.top() + grownDetail - c.detail);
        EXPECT_EQ(doc.pageSize.height(), plain.pageSize.height() + grownDetail - c.detail);
        if (c.width == 2) {  // every box of the line takes the grown height
            EXPECT_EQ(doc.item("Field6")->rect.height(), grownDetail);
        }

        // On paper: every word of the name, on two rows or more, inside its box.
        const QString pdf = shop.folder.path("slip.pdf");
        writePdf(doc, pdf);
        // Slip rectangles are in twips and PDF words in points, hence the division by 20.
        const QRectF box(name->rect.x() / 20.0, name->rect.y() / 20.0, name->rect.width() / 20.0,
                         name->rect.height() / 20.0);
        QStringList printed;
        QSet<int> rows;
        // The box is widened by half a point on each side to allow for rounding. A word that is
        // cut off or printed outside the box is missing from the joined text below.
        for (const PdfWord& w : pdfWords(pdf))
            if (box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box)) {
                printed << w.text;
                // Rounding the top edge puts words of one row under one value, so the size of the
                // set is the number of rows.
                rows << qRound(w.box.top());
            }
        EXPECT_EQ(printed.join(' '), c.name);
        EXPECT_GE(rows.size(), 2);
    }
}

TEST_F(Slips, FirmNameAndAddressComeFromTheSettingsOrPrintEmpty) {
    addLine("Хлеб", 1, 10);
    // The cases build on each other in one database: shipped settings first, then the row with
    // Nulls, then no row. Reordering them would change what they test.
    struct {
        const char* what;
        const char* arrange;
        QString firm, address;
    } cases[] = {
        {"shipped row", "", "Магазин «Колосок»", "г. Киев, ул. Садовая, 12"},
        {"Null name and address", "update settings set name_my_firm=NULL, my_address=NULL", "", ""},
        {"no settings row", "delete from settings", "", ""},
    };
    for (const auto& c : cases) {
        if (*c.arrange) local(c.arrange);
        for (int width : {0, 2}) {
            SCOPED_TRACE(std::string(c.what) + ", width " + std::to_string(width));
            const Document doc = slipOf(width);
            // The control is still printed once with an empty text; a control left out would give
            // an empty list and fail.
            EXPECT_EQ(doc.texts("name_firm"), QStringList{c.firm});
            EXPECT_EQ(doc.texts("Address"), QStringList{c.address});
        }
    }
}

// Two trading points' documents of check 1024, posted the day before.
TEST_F(Slips, DuplicateOnAnotherDayShowsThePrintingMomentAndTheCheckNumber) {
    // Documents 501 and 502 share the master number 1024 and belong on one duplicate. Document 503
    // belongs to 1025 and is there to show that it stays out.
    local("insert into nakl_arh (nakl_number, nakl_number_master, point1_number, point2_number, date_utv,"
          " nakl_time, user_number, nakl_type) values"
          " (501, 1024, 1, 10, '2024-03-14', '18:30:00', 7, 0), (502, 1024, 2, 10, '2024-03-14', '18:30:00', 7, 0),"
          " (503, 1025, 1, 10, '2024-03-14', '18:40:00', 7, 0);"
          "insert into list_arh (list_number, nakl_number, tovar_name, izmer_name, kol, cena_rozn, point_number) values"
          " (1, 501, 'Хлеб', 'шт', 2, 10.5, 1), (2, 502, 'Кофе', 'шт', 1, 100, 2), (3, 503, 'Чай', 'шт', 1, 50, 1)");
    // The price is renamed to c_rozn, and the order by list_number fixes the sequence of goods
    // expected below.
    const QString query =
        "select list_arh.list_number, nakl_arh.nakl_number, nakl_arh.date_utv, nakl_arh.osn, list_arh.tovar_name,"
        " list_arh.izmer_name, list_arh.kol, list_arh.cena_rozn as c_rozn, nakl_arh.user_number,"
        " nakl_arh.nakl_number_master from nakl_arh inner join list_arh on nakl_arh.nakl_number=list_arh.nakl_number"
        " where nakl_arh.nakl_number_master=? order by list_arh.list_number";
    for (int width : {0, 2}) {
        SCOPED_TRACE(width);
        auto slip = sale::CreateSlipLayout(width);
        ReportBindConnection(*slip, core::LocalConnection());
        // Supplies the archived rows in place of the open check; it must be set before the run, as
        // must the duplicate mark.
        ReportSetRecordset(*slip, core::OpenStatic(query, core::LocalConnection(), {1024}));
        sale::MarkAsDuplicate(*slip);
        const Document doc = ReportRun(*slip);
        // The master number, neither the document numbers 501 and 502 nor the open check's 77.
        EXPECT_EQ(doc.texts("Field3"), QStringList{"1024"});
        // Date and time come from the fixed clock, not from the stored 14 March, 18:30.
        EXPECT_EQ(doc.texts("Field2"), QStringList{"15.03.2024"});
        EXPECT_EQ(doc.texts("Field8"), QStringList{"9:07"});
        EXPECT_EQ(doc.texts("Field1"), QStringList({"Хлеб", "Кофе"}));
        // Both points' goods together: 2 x 10.50 + 1 x 100 = 121.
        EXPECT_EQ(doc.texts("Field7"), QStringList{"121.00"});
        EXPECT_EQ(doc.texts("Label11"), QStringList{"Нефискальный чек (ДУБЛИКАТ)"});
    }
}

TEST_F(Slips, NarrowSlipNamesTheChecksUserWideSlipTheLoggedInCashier) {
    addLine("Хлеб", 1, 10);
    struct {
        int loggedIn, width;
        QString name;
    } cases[] = {{0, 0, "Петров"}, {0, 2, ""}, {5, 0, "Петров"}, {5, 2, "Иванова"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.loggedIn) + ", width " + std::to_string(c.width));
        // The wide slip looks its name up by this shared number, where 5 is Иванова and 0 gives an
        // empty name. The narrow slip prints Петров in either case.
        core::form1State().UserNumber = c.loggedIn;
        EXPECT_EQ(slipOf(c.width).texts("user_name"), QStringList{c.name});
    }
}

TEST_F(Slips, ControlsSitWhereDesignedInTheirFonts) {
    addLine("Хлеб", 1, 10);
    constexpr auto L = Qt::AlignLeft, R = Qt::AlignRight, C = Qt::AlignHCenter;
    // Pages of one line; sections follow each other from the top of the roll.
    struct {
        // Rectangles are in twips and written as section top plus offset. On the narrow slip the
        // line starts at 1260 and is 750 high, so the footer starts at 2010; on the wide one 1559
        // + 210 = 1769. A changed section height therefore moves the rows below it too.
        int width, margin;
        const char* control;
        QRect rect;
        double points;
        bool bold;
        Qt::Alignment alignment;
    } cases[] = {
        {0, 0, "name_firm", {0, 0, 2693, 283}, 9, false, L},
        {0, 0, "Address", {0, 283, 2693, 426}, 8, false, L},
        {0, 0, "Field6", {1630, 1260, 921, 283}, 8, false, L},
        {0, 0, "Label3", {1063, 1260 + 425, 354, 284}, 10, false, L},
        {0, 0, "Field7", {1559, 2010, 1134, 283}, 8, false, L},
        {0, 0, "Label11", {0, 2010 + 567, 2693, 567}, 10, false, C},
        {2, 0, "name_firm", {71, 0, 3898, 283}, 9, true, L},
        {2, 0, "Label8", {1772, 1276, 708, 283}, 8.5, false, R},
        {2, 0, "Field1", {71, 1559, 1701, 210}, 6, false, L},  // boxes take the detail's height
        {2, 0, "Field6", {3189, 1559, 780, 210}, 6, false, R},
        {2, 0, "Field7", {2480, 1769, 1489, 283}, 8, false, R},
        {2, 0, "user_name", {1695, 1769 + 285, 2265, 285}, 8, false, L},
        {2, 0, "Label11", {75, 1769 + 570, 3900, 285}, 10, false, C},
        {2, 200, "Field7", {2680, 1769, 1489, 283}, 8, false, R},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + ", width " + std::to_string(c.width) + ", margin " +
                     std::to_string(c.margin));
        // A left margin shifts a control without resizing it: with 200, Field7 goes from x 2480 to
        // 2680 and stays 1489 wide.
        const Document doc = slipOf(c.width, c.margin);
        const Item* it = doc.item(c.control);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->rect, c.rect);
        EXPECT_EQ(it->font.name, "Arial");
        EXPECT_EQ(it->font.size, c.points);
        EXPECT_EQ(it->font.bold, c.bold);
        // Arial prints in its metric twin, installed by scripts/install-deps.sh.
        const QFontInfo face(qtFont(it->font));
        EXPECT_EQ(face.family().toStdString(), "Liberation Sans");
        EXPECT_EQ(face.bold(), c.bold);
        EXPECT_EQ(it->alignment, c.alignment);
    }

    const Document narrow = slipOf(0);
    EXPECT_TRUE(narrow.continuous);
    // A roll has no fixed page length: its height is the sum of its sections, 1260 + 750 + 1215 =
    // 3225 twips for one line.
    EXPECT_EQ(narrow.pageSize, QSize(2700, 1260 + 750 + 1215));
    // Line1 belongs to the goods line, 709 below its top, and Line2 to the footer, 1134 below its
    // top.
    EXPECT_EQ(narrow.item("Line1")->line, QLine(0, 1260 + 709, 2622, 1260 + 709));
    EXPECT_EQ(narrow.item("Line2")->line, QLine(0, 2010 + 1134, 2665, 2010 + 1134));
    EXPECT_EQ(slipOf(2).pageSize, QSize(4245, 1559 + 210 + 885));
    EXPECT_EQ(slipOf(2, 200).pageSize.width(), 4445);  // the margin beside the printed width
}

// Widths 0 and 1 share the narrow layout and 2 has the wide one. Any other tested value gives null
// instead of a default layout, so a caller has to check before printing.
TEST(SlipChoice, SlipWidthChoosesTheLayout) {
    struct {
        int slipWidth;
        const char* layout;  // nullptr: no slip
    } cases[] = {{0, "ShopSlip"}, {1, "ShopSlip"}, {2, "ShopSlip80"}, {3, nullptr}, {-1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slipWidth);
        auto slip = sale::CreateSlipLayout(c.slipWidth);
        if (!c.layout) {
            EXPECT_EQ(slip, nullptr);
            continue;
        }
        ASSERT_NE(slip, nullptr);
        EXPECT_EQ(slip->name, c.layout);
        // Checks the type in both directions: width 2 must give a ShopSlip80, and 0 and 1 must
        // not.
        EXPECT_EQ(dynamic_cast<sale::ShopSlip80*>(slip.get()) != nullptr, c.slipWidth == 2);
    }
}

}  // namespace
