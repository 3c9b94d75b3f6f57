// The touch window at work: its set-up over a database, touches on tiles,
// the keypad, the line editor, keys, and the screenshots of each.
#include "cashdesk/widgets/moneymovinggrid.h"
#include "core/widgets/frmlogin.h"
#include "platform/ui/endprogram.h"
#include "restaurant/keycodes.h"
#include "restaurant/menu.h"
#include "restaurant/order.h"
#include "restaurant/restaurant_fixture.h"
#include "restaurant/widgets/desktopfrm.h"
#include "restaurant/widgets/gridview.h"
#include "restaurant/widgets/kolfrm.h"
#include "restaurant/widgets/nameeditfrm.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace restaurant;

namespace {

// 40 dishes on the top level beside the category "Кухня".
QString topLevelDishes() {
    // Dish i gets tovar number 200 + i, stock row 2000 + i with 5 pieces, and the price 10 + 1.5 x
    // i. "Блюдо 00" costs 10.00, "Блюдо 01" 11.50 and "Блюдо 02" 13.00; the totals expected in the
    // tests below are sums of these. QString::arg replaces both places of %1 in one call, so the
    // two inserts name the same tovar.
    QString sql;
    for (int i = 0; i < 40; ++i)
        sql += QString("insert into tovar (tovar_number, tovar_name, izmer_number, kat_number) values (%1, 'Блюдо %2', 1, 0);"
                       "insert into reestr (reestr_number, point_number, tovar_number, kol, cena_rozn) values (%3, 1, %1, 5, %4);")
                   .arg(200 + i)
                   .arg(i, 2, 10, QLatin1Char('0'))
                   .arg(2000 + i)
                   .arg(10 + i * 1.5);
    return sql;
}

// The demo pictures under names of another letter case.
void installPictures(const QString& programFolder) {
    const QString from = BROVENAL_DEMO_INTERFACE;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QString relative = QDir(from).relativeFilePath(file);
        // The tests ask for "interface/food/...", so with "FOOD" here and "Interface" below a
        // picture is found on a case-sensitive file system only if the lookup ignores case.
        relative.replace("food/", "FOOD/");
        const QString to = programFolder + "/Interface/" + relative;
        // QFile::copy creates no folders, so the target's folder has to exist first.
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::copy(file, to);
    }
}

void screenshot(const QImage& image, const char* name) {
    // QImage::save does not create a missing folder either; it would return false and fail the
    // check below.
    QDir().mkpath(BROVENAL_SCREENSHOT_DIR);
    EXPECT_TRUE(image.save(QString(BROVENAL_SCREENSHOT_DIR) + "/" + name));
}

// The touch window with a modal window drawn where it stands.
QImage withDialog(QWidget& desk, QWidget& dialog) {
    QImage img = desk.grab().toImage();
    QPainter p(&img);
    // The dialog's position is used unchanged as a point of the desk's picture, so the two match
    // only while the desk's picture starts at the origin of those coordinates.
    p.drawPixmap(dialog.pos(), dialog.grab());
    return img;
}

// Each test gets its own window over its own restaurant folder. Modal windows and message boxes
// are answered from a script that the test queues before the step that opens them.
class DeskTop : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the form goes before the folder with its
    // database, and the folder before the clock and the scripted dialogs. Keep the form last.
    ScriptedDialogs dialogs;
    ClockScope clock{QDateTime(QDate(2011, 2, 14), QTime(12, 30, 5))};
    RestaurantFolder f{topLevelDishes()};
    std::unique_ptr<DeskTopFrm> form;

    void SetUp() override {
        // The pictures must be in place before the form loads, as the first test expects them to
        // be available straight after the set-up.
        installPictures(f.path());
        form = std::make_unique<DeskTopFrm>();
        form->Form_Load();
        form->show();
        QCoreApplication::processEvents();
    }

    Menu& menu() { return form->menu(); }
    // Touches the name cell of the tile at a position of the page in view.
    void touchTile(int position) {
        // Positions count through all pages, but only the tiles of the page in view can be touched
        // here. With 35 tiles a page, position 35 is found only after a step to page 2.
        for (const PlacedTile& t : menu().tiles.pageTiles())
            if (t.position == position) {
                // A tile starts with its spacer row and spacer column; its name is 3 rows down and
                // 1 column right of that corner. The click counts rows from the first visible one.
                // Position 6 has grid row 4 and column 3, so on page 1 the click is at row 4 + 3 -
                // 1 = 6, column 4.
                form->VSFlexGrid1_Click(t.gridRow() + 3 - menu().tiles.firstVisibleRow(), t.gridColumn() + 1);
                return;
            }
        // A missing tile fails the test but does not stop it; the steps after it still run.
        ADD_FAILURE() << "no tile at " << position;
    }
    // 0 is the page in view, 1 the number of pages, 2 the number of persons and 3 the order's
    // total.
    QString label(int i) const { return form->Lbl[static_cast<size_t>(i)]->text(); }
};

TEST_F(DeskTop, TheSetUpShowsTheTopLevelOnFullPages) {
    EXPECT_EQ(f.count("nakl"), 1);
    // One category, 40 dishes and 2 special tiles make 43 tiles: 35 on the first page and 8 on the
    // second.
    EXPECT_EQ(menu().tiles.pageTiles().size(), 35u);
    EXPECT_EQ(label(0), "1");
    EXPECT_EQ(label(1), "2");
    EXPECT_EQ(label(2), "1");
    EXPECT_EQ(label(3), "0,00");
    EXPECT_EQ(core::deskTopState().KlientNumber, 1);
    // The category first, then the dishes; the special tiles bottom left and right.
    EXPECT_EQ(menu().tileGrid.index(2, 1).data().toString(), "Кухня");
    // Position 30 is the first tile of tile row 6, so its grid row is 6 x 4 = 24 and its name is
    // in row 27, which is 26 counted from the first visible row. Position 34 has the same row and
    // column 4 x 3 + 1 = 13.
    EXPECT_EQ(menu().tileGrid.index(26, 1).data().toString(), "НАСТРОЙКИ");
    EXPECT_EQ(menu().tileGrid.index(26, 13).data().toString(), "Провести фискально");
    EXPECT_FALSE(form->VSFlexGrid1->picture("interface/food/01.bmp").isNull());
    screenshot(form->grab().toImage(), "desktop_tiles.png");

    form->Form_KeyUp(keycode::Right);
    EXPECT_EQ(label(0), "2");
    EXPECT_EQ(menu().tiles.pageTiles().size(), 8u);
    form->Form_KeyUp(keycode::Right);  // on the last page nothing changes
    EXPECT_EQ(label(0), "2");
    form->Form_KeyUp(keycode::Left);
    EXPECT_EQ(label(0), "1");
}

TEST_F(DeskTop, TouchedDishesMakeTheOrderAndTheEditorChangesIt) {
    // Position 0 is the category, so position 1 is "Блюдо 00".
    touchTile(1);
    touchTile(2);
    touchTile(3);
    touchTile(1);  // the same dish again keeps one line
    EXPECT_EQ(f.count("list"), 3);
    EXPECT_EQ(form->VSFlexGrid2->model()->index(0, 0).data().toString(), "1 х  Блюдо 00");
    // 10.00 + 11.50 + 13.00: the repeated touch added neither a line nor a quantity.
    EXPECT_EQ(label(3), "34,50");
    screenshot(form->grab().toImage(), "desktop_order.png");

    dialogs.expectModal([&](NameEditFrm& e) {
        // Its middle on the lower edge of the touched row: 135 + 4 x 320 - 930 twips.
        EXPECT_EQ(e.geometry().topLeft(), QPoint(706, 32));
        EXPECT_EQ(e.editor.grid.text(0, 0), "1 х  Блюдо 01");
        screenshot(withDialog(*form, e), "desktop_editor.png");
        e.VSFlexGrid4_Click(1, 1);  // plus
        e.VSFlexGrid4_Click(1, 2);  // OK
        return e.result();
    });
    // A dish takes two rows of the order grid: "Блюдо 00" rows 0 and 1, "Блюдо 01" rows 2 and 3. A
    // touch on the second row of the pair opens the same dish.
    form->VSFlexGrid2_Click(3, 1);
    EXPECT_EQ(form->VSFlexGrid2->model()->index(2, 0).data().toString(), "2 х  Блюдо 01");
    // One more "Блюдо 01" at 11.50 on top of 34.50.
    EXPECT_EQ(label(3), "46,00");
    form->VSFlexGrid2_Click(12, 0);  // below the order: nothing opens
    EXPECT_TRUE(dialogs.done());
}

TEST_F(DeskTop, PersonsAndPaymentOnTheKeypad) {
    dialogs.expectModal([&](KolFrm& k) {
        EXPECT_EQ(k.pos(), QPoint(521, 388));
        EXPECT_EQ(k.lbl1->text(), "ВВОД КОЛИЧЕСТВА ПЕРСОН");
        k.VSFlexGrid3_Click(3, 1);
        k.VSFlexGrid3_Click(3, 2);
        k.VSFlexGrid3_Click(3, 3);  // a third digit is ignored
        k.VSFlexGrid3_Click(4, 2);
        return k.result();
    });
    form->Lbl_Click(2);
    EXPECT_EQ(label(2), "12");
    touchTile(1);
    // A new line takes the number of persons as its quantity, so one touch gives 12 x 10.00 =
    // 120.00.
    EXPECT_EQ(f.value("select kol from list").toInt(), 12);
    EXPECT_EQ(label(3), "120,00");

    // The fiscal tile marks the order fiscal; Enter pays it plainly.
    dialogs.expectModal([&](KolFrm& k) { return k.result(); });
    touchTile(34);
    EXPECT_EQ(f.value("select fiscal_document from nakl").toInt(), 1);
    dialogs.expectModal([&](KolFrm& k) {
        EXPECT_EQ(k.pos(), QPoint(711, 315));
        for (auto [r, c] : {std::pair{2, 2}, {4, 1}, {4, 1}}) k.VSFlexGrid3_Click(r, c);  // 500
        // The first OK only shows the summary: 500 received less 120.00 due leaves 380.00. The
        // order is posted by the second OK, which is at another cell.
        k.VSFlexGrid3_Click(4, 3);
        EXPECT_TRUE(k.keypad.SummaryShown());
        EXPECT_EQ(k.y(), 388);
        EXPECT_EQ(k.keys.text(1, 2), "120,00");
        EXPECT_EQ(k.keys.text(2, 2), "380,00");
        screenshot(withDialog(*form, k), "desktop_keypad.png");
        k.VSFlexGrid3_Click(4, 1);  // the second OK posts
        return k.result();
    });
    form->Form_KeyUp(keycode::Enter);
    EXPECT_EQ(f.count("nakl_arh"), 1);
    // Paying with Enter cleared the mark that the fiscal tile had set, and the order went to the
    // archive as a plain one.
    EXPECT_EQ(f.value("select fiscal_document from nakl_arh").toInt(), 0);
    EXPECT_EQ(f.count("list"), 0);
    EXPECT_EQ(label(3), "0,00");
    EXPECT_TRUE(dialogs.done());
}

// A name of two lines shows whole in its tile; the keypad's digits stand upright.
TEST_F(DeskTop, TwoLineNamesShowWholeAndTheKeysStandUpright) {
    const QString name = QStringLiteral("Блюдо 00: салат «Цезарь» с курицей");
    f.folder->exec("db_gate.mdb", "update tovar set tovar_name='" + name + "' where tovar_number=200");
    // The name was changed directly in the database, so the level has to be shown again to read
    // it.
    menu().ShowKat(0);
    QCoreApplication::processEvents();
    QModelIndex cell;
    // The inner loop runs on to the end of its row after a match; the outer condition then ends
    // the search.
    for (int r = 0; r < menu().tileGrid.rowCount() && !cell.isValid(); ++r)
        for (int c = 0; c < menu().tileGrid.columnCount(); ++c)
            if (menu().tileGrid.index(r, c).data().toString() == name) cell = menu().tileGrid.index(r, c);
    ASSERT_TRUE(cell.isValid());
    const QRect r = form->VSFlexGrid1->visualRect(cell).adjusted(2, 0, -2, 0);
    const auto align = Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt());
    // The font is worked out with the fitting function itself and then measured with word wrap, so
    // the check covers the fitted size and not the widget's own font.
    const QFont font = fittedCellFont(form->VSFlexGrid1->font(), name, r, align);
    const QRect drawn = QFontMetrics(font).boundingRect(r, int(align) | Qt::TextWordWrap, name);
    EXPECT_LE(drawn.height(), r.height());
    // Without this lower bound, a font shrunk until the name fits on one line would pass the
    // height check too.
    EXPECT_GT(drawn.height(), QFontMetrics(font).height());  // two lines, not one squeezed
    screenshot(form->grab().toImage(), "desktop_long_name.png");

    dialogs.expectModal([&](KolFrm& k) {
        EXPECT_FALSE(k.VSFlexGrid3->font().italic());
        EXPECT_TRUE(k.lbl1->font().italic());
        return k.result();
    });
    form->Lbl_Click(2);
    EXPECT_TRUE(dialogs.done());
}

TEST_F(DeskTop, TooLittleReceivedLeavesTheOrderOpen) {
    touchTile(1);
    dialogs.expectModal([&](KolFrm& k) {
        // Zero received against 10.00 due gives -10.00 in the summary. The OK key is then at (4,
        // 2), not at (4, 1) as when enough was received.
        k.VSFlexGrid3_Click(4, 1);  // 0
        k.VSFlexGrid3_Click(4, 3);
        EXPECT_EQ(k.keys.text(2, 2), "-10,00");
        k.VSFlexGrid3_Click(4, 2);  // the one OK key of the summary
        return k.result();
    });
    dialogs.expect(Message{"Сумма недостаточна для оплаты!", "Внимание!", Buttons::OK, Icon::Critical, 1}, Answer::OK);
    form->CmdApprove_Click();
    EXPECT_EQ(f.count("nakl_arh"), 0);
    EXPECT_EQ(f.count("list"), 1);
    EXPECT_EQ(label(3), "10,00");
    EXPECT_TRUE(dialogs.done());
}

TEST_F(DeskTop, ALargeTotalShowsWhole) {
    // The line goes straight into the table, past the order's own methods, so RefreshOrder has to
    // be called for the total to follow.
    f.local("insert into list (tovar_name, kol, cena_rozn, reestr_number, point_number) values ('Банкет', 1, 12345.67, 1, 1)");
    form->order().RefreshOrder();
    QLabel* total = form->Lbl[3];
    EXPECT_EQ(total->text(), "12 345,67");
    EXPECT_LE(QFontMetrics(total->font()).horizontalAdvance(total->text()), total->width());
    // The font shrinks until the text fits the label, and it must return to 27.75 points once the
    // total is short again, as checked at the end.
    EXPECT_LT(total->font().pointSizeF(), 27.75);
    f.local("delete from list");
    form->order().RefreshOrder();
    EXPECT_DOUBLE_EQ(total->font().pointSizeF(), 27.75);
}

TEST_F(DeskTop, MissingPicturesLeaveTheMenuWorking) {
    QDir(f.path("Interface")).removeRecursively();
    // The fixture's form was loaded while the pictures were still there, so a second one is set up
    // without them.
    auto fresh = std::make_unique<DeskTopFrm>();
    fresh->Form_Load();
    fresh->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fresh->VSFlexGrid1->picture("interface/food/01.bmp").isNull());
    EXPECT_EQ(fresh->menu().tiles.pageTiles().size(), 35u);
    (void)fresh->grab();
    const PlacedTile& dish = fresh->menu().tiles.pageTiles()[1];
    // touchTile works on the fixture's form, so this window is clicked directly. The 1 taken off
    // is the first visible row of page 1.
    fresh->VSFlexGrid1_Click(dish.gridRow() + 3 - 1, dish.gridColumn() + 1);
    EXPECT_EQ(f.count("list"), 1);
}

TEST_F(DeskTop, AFailedCategoryIsNotAnEmptyOne) {
    // The next database operation fails once. The error must be reported as such, without the
    // message for an empty category, and the level and the path must stay as they were.
    core::MainConnection().faults().failAt(1);
    dialogs.expect("Операция не допускается, если объект закрыт.");
    touchTile(0);  // "Кухня"
    EXPECT_EQ(menu().tiles.CurrentKat(), 0);
    EXPECT_EQ(menu().path.columnCount(), 1);

    // The fault is used up, so the same touch now opens category 9.
    touchTile(0);
    EXPECT_EQ(menu().tiles.CurrentKat(), 9);
    EXPECT_EQ(menu().pathGrid.text(0, 1), "Кухня");
    EXPECT_EQ(menu().pathGrid.text(1, 1), "9");
    screenshot(form->grab().toImage(), "desktop_path.png");
    // "Пусто" has nothing.
    dialogs.expect(Message{"В данной группе товар отсутствует!", "Внимание!", Buttons::OK, Icon::Critical, 1}, Answer::OK);
    // Inside "Кухня" position 0 is the category "Пусто". Its message leaves category 9 as the
    // current one.
    touchTile(0);
    EXPECT_EQ(menu().tiles.CurrentKat(), 9);
    form->VSFlexGrid_Click(0, 0);
    EXPECT_EQ(menu().tiles.CurrentKat(), 0);
    EXPECT_TRUE(dialogs.done());
}

TEST_F(DeskTop, TheSettingsTileAsksTheLoginBeforeTheCashDesks) {
    // After a cancelled login no cash desk window is scripted, so none may open on the first
    // touch.
    dialogs.expectModal([](core::frmLogin& l) {
        l.cmdCancel_Click();
        return 0;
    });
    touchTile(30);
    dialogs.expectModal([](core::frmLogin&) {
        core::deskTopState().LoginSucceeded = true;
        return 1;
    });
    dialogs.expectModal([](cashdesk::MoneyMovingGrid&) { return 0; });
    touchTile(30);
    EXPECT_TRUE(dialogs.done());
}

// A box closed by Enter's press leaves the release to the window below: it
// must not pay plainly and so drop the fiscal mark, on the keypad either.
TEST_F(DeskTop, AKeyReleaseActsOnlyWhereItsPressWent) {
    touchTile(1);
    dialogs.expectModal([&](KolFrm& k) {
        // A release is sent with no press before it, as when the press went to a window that has
        // since closed.
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&k, &up);
        EXPECT_EQ(k.result(), 0);  // not closed by a release alone
        return k.result();
    });
    form->CmdApproveFiscal_Click();
    ASSERT_EQ(f.value("select fiscal_document from nakl").toInt(), 1);

    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    // No dialog is scripted for this release, so it must neither open the keypad nor change the
    // mark.
    QCoreApplication::sendEvent(form.get(), &up);
    EXPECT_EQ(f.value("select fiscal_document from nakl").toInt(), 1);
    EXPECT_TRUE(dialogs.done());

    // Pressed and released here, Enter pays plainly.
    dialogs.expectModal([&](KolFrm& k) { return k.result(); });
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &down);
    QCoreApplication::sendEvent(form.get(), &up);
    // The mark is dropped as soon as plain payment starts, even though this keypad was left
    // without paying.
    EXPECT_EQ(f.value("select fiscal_document from nakl").toInt(), 0);
    EXPECT_TRUE(dialogs.done());
}

TEST_F(DeskTop, EscapeEndsAtOnce) {
    touchTile(1);
    // The program ends by an exception thrown out of the key handler. An order is still open and
    // no dialog is scripted, so no question may come first.
    EXPECT_THROW(form->Form_KeyUp(keycode::Escape), platform::ui::ProgramEnded);
}

}  // namespace
