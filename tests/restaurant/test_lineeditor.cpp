// The order line editor: the line it opens, minus and plus within 1..99,
// delete, and OK that only shows the order again.
#include "restaurant/lineeditor.h"
#include "restaurant_fixture.h"

#include <gtest/gtest.h>

using namespace testsupport;
using restaurant::lineAtRow;
using restaurant::OrderLineEditor;

namespace {

const QString Attention = "Внимание!";

class LineEditor : public ::testing::Test {
protected:
    // Declared before the folder, so it is built first and destroyed last and stays in place for
    // the folder's whole life.
    ScriptedDialogs dialogs;
    RestaurantFolder f;
    // Refers into f, so f has to be declared above it.
    restaurant::Restouran& order = f.order;

    // The editor opened by a touch on the order grid's row.
    OrderLineEditor open(int row) {
        // On an empty row the expectation fails, and the empty TouchedLine lets the test go on
        // instead of throwing from the optional.
        auto line = lineAtRow(order.orderGrid, row);
        EXPECT_TRUE(line.has_value());
        return OrderLineEditor(order, line.value_or(restaurant::TouchedLine{}));
    }
    // Reads the saved quantity from the database, not the grid, because the two may differ until
    // OK is touched.
    double kol(const QString& tovar) const {
        return f.value("select kol from list where tovar_name='" + tovar + "'").toDouble();
    }
};

TEST_F(LineEditor, EitherRowOfALineOpensItAndEmptyRowsNothing) {
    ASSERT_TRUE(order.AddDish(100, "3"));
    ASSERT_TRUE(order.AddDish(101, "1"));
    const auto first = lineAtRow(order.orderGrid, 2);
    const auto price = lineAtRow(order.orderGrid, 3);
    ASSERT_TRUE(first && price);
    EXPECT_EQ(first->text, "1 х  Чай");
    EXPECT_EQ(price->text, "1 х  Чай");
    // Each line takes two grid rows, here 2 and 3, and both must lead to the same list number.
    EXPECT_EQ(first->listNumber, price->listNumber);
    EXPECT_EQ(first->listNumber, f.value("select list_number from list where tovar_name='Чай'").toString());
    EXPECT_FALSE(lineAtRow(order.orderGrid, 4));
    EXPECT_FALSE(lineAtRow(order.orderGrid, 31));

    OrderLineEditor e = open(3);
    EXPECT_EQ(e.grid.text(0, 0), "1 х  Чай");
    EXPECT_EQ(e.grid.text(2, 2), first->listNumber);
    // Row 1 holds the actions: column 0 is minus, column 1 plus and column 2 OK.
    EXPECT_EQ(e.grid.at(1, 0)->picture, "interface/Right.jpg");
    EXPECT_EQ(e.grid.at(1, 1)->picture, "interface/Left.jpg");
    EXPECT_EQ(e.grid.at(1, 2)->picture, "interface/Ok.jpg");
}

TEST_F(LineEditor, MinusSavesAtOnceAndOkShowsTheOrder) {
    ASSERT_TRUE(order.AddDish(100, "3"));
    OrderLineEditor e = open(0);
    // touch returns false while editing goes on, and true after OK or a confirmed delete.
    EXPECT_FALSE(e.touch(1, 0));
    EXPECT_EQ(kol("Борщ"), 2);
    EXPECT_EQ(e.grid.text(0, 0), "2 х  Борщ");
    // OrderTotal already counts two portions, 2 x 12.50 = 25, while the displayed total still
    // shows 3 x 12.50.
    EXPECT_DOUBLE_EQ(order.OrderTotal, 25);
    // The order grid and its total wait for OK.
    EXPECT_EQ(order.orderGrid.text(0, 0), "3 х  Борщ");
    EXPECT_EQ(order.totalText(), "37,50");

    // A batch with more stock at the other point: OK orders nothing again.
    f.folder->exec("db_gate.mdb", "insert into reestr (reestr_number, point_number, tovar_number, kol, cena_rozn) values (1210, 2, 100, 99, 15)");
    EXPECT_TRUE(e.touch(1, 2));
    // Adding the dish again would pick the new batch with its stock of 99 and create a second
    // line, so a count of 1 shows that OK only redraws.
    EXPECT_EQ(f.count("list"), 1);
    EXPECT_EQ(kol("Борщ"), 2);
    EXPECT_EQ(order.orderGrid.text(0, 0), "2 х  Борщ");
    EXPECT_EQ(order.totalText(), "25,00");
}

TEST_F(LineEditor, QuantitiesStayWithinOneAndNinetyNine) {
    ASSERT_TRUE(order.AddDish(100, "1"));
    ASSERT_TRUE(order.AddDish(101, "98"));
    OrderLineEditor one = open(0);
    dialogs.expect(Message{"Менее 1 порции заказать нельзя!\nМожете  удалить блюдо из заказа", Attention, Buttons::OK,
                           Icon::Critical, 1},
                   Answer::OK);
    EXPECT_FALSE(one.touch(1, 0));
    EXPECT_EQ(kol("Борщ"), 1);

    // The second line starts at grid row 2.
    OrderLineEditor many = open(2);
    EXPECT_FALSE(many.touch(1, 1));
    EXPECT_EQ(kol("Чай"), 99);
    // Plus shows the order at once.
    EXPECT_EQ(order.orderGrid.text(2, 0), "99 х  Чай");
    // 99 x 4.00 + 12.50 = 408.50.
    EXPECT_EQ(order.totalText(), "408,50");
    dialogs.expect(Message{"Не слишком ли много заказано?", Attention, Buttons::OK, Icon::Critical, 1}, Answer::OK);
    EXPECT_FALSE(many.touch(1, 1));
    EXPECT_EQ(kol("Чай"), 99);
    // Both limit messages must really have been shown.
    EXPECT_TRUE(dialogs.done());
}

TEST_F(LineEditor, DeleteAsksAndCancelKeepsTheLine) {
    ASSERT_TRUE(order.AddDish(100, "3"));
    OrderLineEditor e = open(1);
    const Message ask{"Удалить блюдо?", Attention, Buttons::OKCancel, Icon::None, 1};
    dialogs.expect(ask, Answer::Cancel);
    // Touches on columns 1 and 2 of row 0 both start the delete, not just the cell checked for the
    // picture below.
    EXPECT_FALSE(e.touch(0, 1));
    EXPECT_EQ(f.count("list"), 1);
    EXPECT_EQ(e.grid.at(0, 0)->picture, "interface/Delete.jpg");

    dialogs.expect(ask, Answer::OK);
    EXPECT_TRUE(e.touch(0, 2));
    EXPECT_EQ(f.count("list"), 0);
    EXPECT_EQ(order.orderGrid.rowCount(), 32);
    EXPECT_EQ(order.orderGrid.text(0, 0), "");
    EXPECT_EQ(order.OrderTotal, 0);
    EXPECT_EQ(order.totalText(), "0,00");
}

TEST_F(LineEditor, TheKeyEntersItsQueryAsAWholeNumber) {
    ASSERT_TRUE(order.AddDish(100, "3"));
    // Used as plain text in a query condition, this key would match every line. Converted to a
    // number it fails with a type mismatch, and the quantity stays 3.
    OrderLineEditor e(order, {"3 х  Борщ", "0 or 1=1"});
    dialogs.expect("Несоответствие типа");
    EXPECT_FALSE(e.touch(1, 0));
    EXPECT_EQ(kol("Борщ"), 3);
    // Column 2 of the price row holds the list number; blanks around it do not spoil the
    // conversion.
    OrderLineEditor spaced(order, {"3 х  Борщ", " " + order.orderGrid.text(1, 2) + " "});
    EXPECT_FALSE(spaced.touch(1, 0));
    EXPECT_EQ(kol("Борщ"), 2);
}

}  // namespace
