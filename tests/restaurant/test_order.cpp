// The open order: a new order, dishes set by touch, the striped grid with
// its texts and the total.
#include "restaurant/colours.h"
#include "restaurant/order.h"
#include "restaurant_fixture.h"
#include "support/fault_sweep.h"

#include <gtest/gtest.h>

using namespace testsupport;
using restaurant::Restouran;

namespace {

class Order : public ::testing::Test {
protected:
    ScriptedDialogs dialogs;
    // A fixed clock, so the dates written to a new header can be compared with constants.
    ClockScope clock{QDateTime(QDate(2011, 2, 14), QTime(12, 30, 5))};
    RestaurantFolder f;
    // An alias into f, which therefore has to be declared first.
    Restouran& order = f.order;

    QString cell(int row, int column) const { return order.orderGrid.text(row, column); }
};

TEST_F(Order, ANewOrderDropsTheUnpaidOneAndStartsAFreshHeader) {
    f.local("insert into list (tovar_name, kol, cena_rozn, reestr_number, point_number) values ('Старое', 1, 5, 1, 1)");
    // Marks the old header fiscal, so that the 0 found later proves a fresh header and not a
    // reused one.
    f.local("update nakl set fiscal_document=1");
    // The new header takes its user from this shared state, so it must be set before
    // CreateNewGIN2.
    core::form1State().UserNumber = 3;
    ASSERT_TRUE(order.CreateNewGIN2());
    EXPECT_EQ(f.count("nakl"), 1);
    EXPECT_EQ(f.count("list"), 0);
    EXPECT_EQ(f.value("select date_utv from nakl").toString(), "2011-02-14");
    EXPECT_EQ(f.value("select date_nakl from nakl").toString(), "2011-02-14");
    EXPECT_EQ(f.value("select fiscal_document from nakl").toInt(), 0);
    EXPECT_EQ(f.value("select user_number from nakl").toInt(), 3);
    EXPECT_EQ(f.value("select point2_number from nakl").toInt(), 10);
    // The record held in memory must show the new header too, not just the table.
    EXPECT_EQ(order.NaklData.value("user_number").toInt(), 3);
    order.RefreshOrder();
    EXPECT_EQ(order.totalText(), "0,00");
}

TEST_F(Order, TheNewOrderIsOneTransaction) {
    // Before or after, never an order without its header.
    FaultSweep sweep;
    std::unique_ptr<RestaurantFolder> g;
    qint64 before = 0;
    sweep.arrange = [&] {
        // Destroys the old folder first. Without this, make_unique would build the new one while
        // the old one still exists.
        g.reset();
        g = std::make_unique<RestaurantFolder>();
        g->local("insert into list (tovar_name, kol, cena_rozn, reestr_number, point_number) values ('Старое', 1, 5, 1, 1)");
        // The header number before the act is the mark by which check tells a finished run from a
        // rolled back one.
        before = g->value("select nakl_number from nakl").toLongLong();
    };
    // The return type is written out so that the lambda hands back the seam itself and not a copy.
    // The connection is looked up at the call, because arrange rebuilds the folder.
    sweep.seam = [&]() -> platform::FaultSeam& { return core::LocalConnection().faults(); };
    sweep.act = [&] { g->order.CreateNewGIN2(); };
    sweep.check = [&](const SweepStep& s) {
        // A failed ASSERT leaves only this lambda, not the whole test.
        ASSERT_EQ(g->count("nakl"), 1);
        const bool done = g->value("select nakl_number from nakl").toLongLong() != before;
        // With a new header the old line must be gone; with the old header it must still be there.
        EXPECT_EQ(g->count("list"), done ? 0 : 1) << "step " << s.failAt;
        // Holds on both outcomes: after a rollback the record in memory must not point at a header
        // that was never saved.
        EXPECT_EQ(g->order.NaklData.value("nakl_number").toLongLong(), g->value("select nakl_number from nakl").toLongLong());
        if (s.failAt == 0) {
            EXPECT_TRUE(done);
        }
    };
    // Failures at changing steps raise messages that are not listed in advance.
    dialogs.lenient = true;
    // Guards against a sweep that reaches hardly any statement and so proves nothing.
    EXPECT_GT(sweep.run(), 3);
}

TEST_F(Order, TheSameDishTwiceSetsItsQuantity) {
    EXPECT_TRUE(order.AddDish(100, "3"));
    EXPECT_TRUE(order.AddDish(100, "2"));
    EXPECT_EQ(f.count("list"), 1);
    // The second call replaces the quantity: 2, not 3 + 2 = 5, which makes the total 2 x 12.50 =
    // 25.
    EXPECT_EQ(f.value("select kol from list").toDouble(), 2);
    EXPECT_EQ(f.value("select tovar_bar_code from list").toString(), "");
    EXPECT_EQ(f.value("select izmer_name from list").toString(), "порц");
    EXPECT_EQ(f.value("select tovar_code_number from list").toInt(), 0);
    EXPECT_EQ(cell(0, 0), "2 х  Борщ");
    EXPECT_EQ(order.totalText(), "25,00");
}

TEST_F(Order, TheServedBatchWithTheMostStockIsTakenEvenBelowZero) {
    // Batch 1207 has more stock but stands at a point that is not served.
    f.folder->exec("db_gate.mdb",
                   "insert into reestr (reestr_number, point_number, tovar_number, kol, cena_rozn) values"
                   " (1206, 2, 100, 40, 13), (1207, 8, 100, 90, 14), (1208, 1, 101, -2, 5), (1209, 2, 101, -1, 6)");
    // Batch 1206 wins with a stock of 40 at point 2. Batch 1207 has 90, but its point 8 is not
    // served.
    EXPECT_GT(order.AddTovarToList(100, 1), 0);
    EXPECT_EQ(f.value("select reestr_number from list where tovar_name='Борщ'").toInt(), 1206);
    EXPECT_EQ(f.value("select point_number from list where tovar_name='Борщ'").toInt(), 2);
    EXPECT_EQ(f.value("select cena_rozn from list where tovar_name='Борщ'").toDouble(), 13);
    // Two batches of the same dish are two lines.
    f.folder->exec("db_gate.mdb", "update reestr set kol=100 where reestr_number=1205");
    // Batch 1205 now leads with 100. The existing line belongs to batch 1206, so it is not changed
    // and a second line appears.
    EXPECT_GT(order.AddTovarToList(100, 2), 0);
    EXPECT_EQ(f.count("list"), 2);
    // Stock is not tested.
    f.folder->exec("db_gate.mdb", "update reestr set kol=-5 where reestr_number=1301");
    EXPECT_GT(order.AddTovarToList(101, 1), 0);
    // The stocks are -5, -2 and -1, so batch 1209 with -1 is the largest and is still sold.
    EXPECT_EQ(f.value("select reestr_number from list where tovar_name='Чай'").toInt(), 1209);
}

TEST_F(Order, RefusalsAreShownAndAddNothing) {
    dialogs.expect("Неверно задано количество товара");
    EXPECT_FALSE(order.AddDish(100, "0"));
    dialogs.expect(Message{"Товар с кодом  103 не найден на данной торговой точке.", "", Buttons::OKCancel,
                           Icon::Critical, 2},
                   Answer::Cancel);
    dialogs.expect(Message{"Товар с кодом  103 не найден на данной торговой точке.", "", Buttons::OKCancel,
                           Icon::Critical, 2},
                   Answer::OK);
    // This one call uses up both messages: Cancel brings the question again, and OK ends the
    // attempt with nothing added.
    EXPECT_FALSE(order.AddDish(103, "1"));
    f.local("delete from point_access");
    dialogs.expect("Не заполнен список доступных точек");
    // Without accessible points no batch can be chosen, and the refusal is reported as 0.
    EXPECT_EQ(order.AddTovarToList(100, 1), 0);
    EXPECT_EQ(f.count("list"), 0);
    EXPECT_TRUE(dialogs.done());
}

TEST_F(Order, TheGridHasTwoStripedRowsALineInListNumberOrder) {
    // The dishes go in as 102, 100, 101, so neither the dish number nor the name could give the
    // expected row order by chance.
    ASSERT_TRUE(order.AddDish(102, "1"));
    ASSERT_TRUE(order.AddDish(100, "3"));
    ASSERT_TRUE(order.AddDish(101, "2"));
    // Setting the first line again keeps its place.
    ASSERT_TRUE(order.AddDish(102, "4"));
    const qint32 stripe = restaurant::EvenRowColor();
    const qint32 window = restaurant::systemColour(restaurant::SystemColour::Window);
    // The price label is moved right by 37 blanks in the text itself, not by the cell's alignment.
    const QString price = QString(37, u' ') + "цена:";
    const struct {
        int row;
        QString c0, c1;
    } rows[] = {
        {0, "4 х  Салат", "4 х  Салат"}, {1, price, "30,25 грн."}, {2, "3 х  Борщ", "3 х  Борщ"},
        {3, price, "12,50 грн."},        {4, "2 х  Чай", "2 х  Чай"}, {5, price, "4,00 грн."},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(cell(r.row, 0), r.c0) << r.row;
        EXPECT_EQ(cell(r.row, 1), r.c1) << r.row;
        // The stripe changes per line, not per row: rows 0 and 1 are coloured, 2 and 3 plain, 4
        // and 5 coloured again.
        EXPECT_EQ(order.orderGrid.at(r.row, 0)->background, r.row / 2 % 2 == 0 ? stripe : window) << r.row;
    }
    // Column 2 of each price row carries the list number, the key by which a touched line is found
    // again.
    const QString keys = cell(1, 2) + "," + cell(3, 2) + "," + cell(5, 2);
    EXPECT_EQ(keys, f.value("select group_concat(list_number) from (select list_number from list order by list_number)").toString());
    // The merged first row, "цена:" pushed right by its blanks, the price right-aligned.
    ASSERT_EQ(order.orderGrid.spans().size(), 3u);
    EXPECT_EQ(order.orderGrid.spans()[0].columns, 2);
    EXPECT_EQ(order.orderGrid.at(1, 0)->alignment, Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(order.orderGrid.at(1, 1)->alignment, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(order.orderGrid.rowCount(), 32);
    // 121 + 37.50 + 8 = 166.50, compared as a number here and as formatted text below.
    EXPECT_DOUBLE_EQ(order.OrderTotal, 4 * 30.25 + 3 * 12.5 + 2 * 4);
    EXPECT_EQ(order.totalText(), "166,50");
    EXPECT_EQ(restaurant::rgb(238, 238, 255), stripe);
}

TEST_F(Order, SeventeenLinesScrollToTheEndOfTheOrder) {
    QString rows;
    for (int i = 0; i < 17; ++i)
        f.local(QString("insert into list (tovar_name, kol, cena_rozn, reestr_number, point_number) values ('Блюдо %1', 1, 1, %1, 1)").arg(i));
    order.RefreshOrder();
    // 17 lines of two rows need 34, more than the 32 rows of a short order, so the grid grows and
    // scrolls.
    EXPECT_EQ(order.orderGrid.rowCount(), 34);
    EXPECT_EQ(order.orderGrid.topRow(), 3);
    EXPECT_TRUE(order.orderGrid.verticalScrollBar());
    EXPECT_EQ(cell(32, 0), "1 х  Блюдо 16");

    f.local("delete from list where reestr_number=16");
    // Back at 16 lines, exactly 32 rows, the scroll bar must go and the view return to the top.
    order.RefreshOrder();
    EXPECT_EQ(order.orderGrid.rowCount(), 32);
    EXPECT_FALSE(order.orderGrid.verticalScrollBar());
    EXPECT_EQ(order.orderGrid.topRow(), 0);

    // Without lines the grid keeps its rows, empty, and the total is 0.
    f.local("insert into list (tovar_name, kol, cena_rozn, reestr_number, point_number) values ('Блюдо 16', 1, 1, 16, 1)");
    // Grows the grid to 34 rows again, so that the next refresh can show that an emptied order
    // does not shrink it.
    order.RefreshOrder();
    f.local("delete from list");
    order.RefreshOrder();
    EXPECT_EQ(order.orderGrid.rowCount(), 34);
    EXPECT_EQ(cell(0, 0), "");
    EXPECT_EQ(cell(32, 0), "");
    EXPECT_EQ(order.OrderTotal, 0);
    EXPECT_EQ(order.totalText(), "0,00");
}

TEST_F(Order, RowHeightsGiveTheirRoundingBackToTheFirstLinesInView) {
    order.gridSize = {4410, 10245};  // 294 x 683 pixels
    order.RefreshOrder();
    // 10245 / 32 = 320 twips; the grid keeps 21 pixels (315 twips): 32 x 5 twips over.
    EXPECT_DOUBLE_EQ(order.RowHeightSlack, 160);
    // Rows 0 and 2 take 80 twips each, 320 + 80 = 400, which uses up the slack of 160. The price
    // row between them stays at 320.
    EXPECT_EQ(order.orderGrid.rowHeight(0), 400);
    EXPECT_EQ(order.orderGrid.rowHeight(1), 320);
    EXPECT_EQ(order.orderGrid.rowHeight(2), 400);
    EXPECT_EQ(order.orderGrid.columnWidth(0), 2866);  // 2866.5, the half to the even neighbour
    // The exact share is 1543.5, which also goes to the even neighbour. The two columns still add
    // up to 2866 + 1544 = 4410.
    EXPECT_EQ(order.orderGrid.columnWidth(1), 1544);
    EXPECT_EQ(order.orderGrid.at(0, 0)->alignment, Qt::AlignLeft | Qt::AlignBottom);
}

}  // namespace
