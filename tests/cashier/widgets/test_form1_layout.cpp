/*
 * Builds a real Form1 and compares its widgets with a written-down design: places, captions,
 * fonts, menus, grid columns, footer and resizing. The fixture makes a fresh window for each test
 * and offers helpers that bring its client area to an exact pixel size and read a control's
 * geometry by object name. One table of design rectangles serves both the fixed-size test and the
 * resize test, so a changed control place is edited there once. The last test drives the window
 * through the shared front state and then destroys it, to see that its subscriptions go with it.
 */
#include "cashier/widgets/form1.h"
#include "core/frontstate.h"
#include "platform/widgets/controls.h"
#include "platform/ui/twips.h"

#include "support/workstation_scope.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QStandardItemModel>
#include <QCoreApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <memory>

using cashier::Form1;
using platform::ui::twipsRect;

namespace {

// Twips become pixels through twipsRect at 15 to the pixel: the grid's 11520 x 4530 gives 768 x
// 302. The name must equal the widget's object name, as the lookup goes by it.
struct Place {
    const char* name;
    int left, top, width, height;  // twips
};

// Every control with its place at design, in its parent's coordinates.
const Place DesignPlaces[] = {
    {"Label2", 0, 90, 1575, 255},
    {"point2_name", 1575, 90, 3120, 255},
    {"Label3", 0, 405, 1575, 255},
    {"user_name", 1575, 405, 3120, 255},
    {"Label1", 4770, 225, 810, 255},
    {"skidka", 5580, 180, 1455, 360},
    {"Label8", 7650, 90, 1620, 255},
    {"nakl_number", 9270, 90, 2220, 255},
    {"Label4", 7650, 405, 1620, 255},
    {"articl_name", 9270, 405, 2220, 255},
    {"perech", 0, 720, 11520, 4530},
    {"btnApprove", 45, 5355, 2580, 1170},
    {"btnApproveFiscal", 2640, 5355, 2790, 570},
    {"btnClear", 2640, 5970, 2790, 555},
    {"Label10", 5535, 5400, 5865, 285},
    {"Label5", 5535, 5805, 5865, 285},
    {"Label9", 5535, 6210, 5865, 285},
    {"Picture1", 6120, 5340, 5280, 1185},
    {"RedSumma", 90, 90, 5190, 1050},
};

class Form1Layout : public ::testing::Test {
protected:
    // Runs after scope has been constructed, so the window comes up inside the workstation set-up.
    // Because form is also declared after scope, it is destroyed first.
    void SetUp() override { form = std::make_unique<Form1>(); }
    testsupport::WorkstationScope scope;

    // Shown at its design size rather than maximised.
    void showAtDesignSize() {
        // The constructor leaves the maximised flag set; it has to go before show(), or the size
        // asked for below would compete with the maximised state.
        form->setWindowState(Qt::WindowNoState);
        form->show();
        setClientSize(QSize(772, 439));
    }

    // The menu bar may wrap at a new width, so the chrome is measured again.
    void setClientSize(QSize size) {
        // The outer size asked for is the wanted client size plus the present chrome, which is the
        // form's size less the client's. If that resize changes the menu bar's height, the next
        // pass corrects it; three passes at most keep the loop from running on.
        for (int i = 0; i < 3 && client()->size() != size; ++i) form->resize(size + (form->size() - client()->size()));
        // ASSERT leaves only this helper, not the test that called it, so the failure is recorded
        // and the caller's later checks still run.
        ASSERT_EQ(client()->size(), size);
    }

    QWidget* client() const { return form->centralWidget(); }

    // Searches the whole tree below the form, so RedSumma is found inside Picture1 as well. A
    // missing name is recorded as a failure and returned as null, which callers must handle.
    QWidget* control(const char* name) const {
        auto* w = form->findChild<QWidget*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // In the coordinates of the control's own parent. A missing control gives an empty rectangle,
    // so a loop over names goes on and reports the rest.
    QRect placeOf(const char* name) const {
        QWidget* w = control(name);
        return w ? w->geometry() : QRect();
    }

    std::unique_ptr<Form1> form;
};

TEST_F(Form1Layout, ControlsStandAtTheirDesignPlaces) {
    showAtDesignSize();
    for (const Place& p : DesignPlaces)
        EXPECT_EQ(placeOf(p.name), twipsRect(p.left, p.top, p.width, p.height)) << p.name;
    // The table gives RedSumma's place as 90, 90 twips, which is 6, 6 pixels within Picture1; it
    // means nothing unless this parent holds.
    EXPECT_EQ(form->RedSumma->parentWidget(), form->Picture1);
    EXPECT_EQ(form->Timer1->parent(), form->Picture1);
}

TEST_F(Form1Layout, CaptionsAndFonts) {
    EXPECT_EQ(form->windowTitle(), "ЖЕВ Рабочее место кассира");
    // Checked without showing the window: the flag must already be set by construction.
    // windowState is a set of flags, hence the mask and not an equality.
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);

    struct Caption {
        const char* name;
        const char* text;
    };
    const Caption captions[] = {
        {"Label2", "Покупатель"},
        {"Label3", "Пользователь"},
        {"Label1", "Скидка"},
        {"Label8", "Чек №"},
        {"Label4", "Статья"},
        {"Label10", "F2 - Провести не фискально"},
        {"Label5", "F9 - Скидка по карте"},
        {"Label9", "F11 - Провести ФИСКАЛЬНО"},
        {"RedSumma", "0,00"},
    };
    for (const Caption& c : captions) {
        auto* label = form->findChild<QLabel*>(c.name);
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->text(), QString(c.text)) << c.name;
    }
    EXPECT_EQ(form->btnApprove->text(), "Провести (F2)");
    EXPECT_EQ(form->btnApproveFiscal->text(), "Провести как фискальный (F11)");
    EXPECT_EQ(form->btnClear->text(), "Удалить чек (Ctrl+D)");

    struct Font {
        QWidget* w;
        double points;  // 0: the window's size
        bool bold;
    };
    // Stands in for the zero entries below, so those controls follow the window's font size
    // whatever it is, while the others must have their own.
    const double windowPoints = form->font().pointSizeF();
    const Font fonts[] = {
        {form->btnApprove, 13.5, true},  {form->btnApproveFiscal, 0, true}, {form->btnClear, 0, true},
        {form->Label10, 12, true},       {form->Label5, 12, true},          {form->Label9, 12, true},
        {form->skidka, 13.5, false},     {form->point2_name, 0, false},
    };
    for (const Font& f : fonts) {
        EXPECT_DOUBLE_EQ(f.w->font().pointSizeF(), f.points ? f.points : windowPoints) << f.w->objectName().toStdString();
        EXPECT_EQ(f.w->font().bold(), f.bold) << f.w->objectName().toStdString();
    }
    // alignment() carries vertical bits too; the mask leaves them out, so only the horizontal
    // choice is fixed here.
    EXPECT_EQ(form->skidka->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    EXPECT_EQ(form->RedSumma->font().family(), "Arial");
    // The faces these resolve to are installed by scripts/install-deps.sh.
    EXPECT_EQ(QFontInfo(form->font()).family().toStdString(), "DejaVu Sans");
    // font() returns the family asked for, QFontInfo the one really used, so Arial above and
    // Liberation Sans here can both be true of the same label.
    EXPECT_EQ(QFontInfo(form->RedSumma->font()).family().toStdString(), "Liberation Sans");
    EXPECT_DOUBLE_EQ(form->RedSumma->font().pointSizeF(), 50);
    EXPECT_EQ(form->RedSumma->palette().color(QPalette::WindowText), QColor(125, 0, 0));
    EXPECT_EQ(form->RedSumma->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    for (QLabel* box : {form->point2_name, form->user_name, form->skidka, form->nakl_number, form->articl_name}) {
        EXPECT_TRUE(box->autoFillBackground());
        EXPECT_EQ(box->backgroundRole(), QPalette::Window);
    }

    // The timer must be set up but not yet running when the window has only been built.
    EXPECT_EQ(form->Timer1->interval(), 200);
    EXPECT_FALSE(form->Timer1->isActive());
}

TEST_F(Form1Layout, MenusWithShortcutsInOrder) {
    struct Item {
        const char* name;  // a separator's caption is "-"
        const char* caption;
        // An empty sequence is a demand as well: the item must then have no shortcut.
        QKeySequence shortcut;
    };
    struct Menu {
        QMenu* menu;
        const char* title;
        std::vector<Item> items;
    };
    const Menu menus[] = {
        {form->mnuKassa,
         "Касса",
         {{"kassa", "Работа с кассами", QKeySequence("Ctrl+K")},
          {"mnuGINs", "Кассовые чеки за смену", QKeySequence("Ctrl+L")},
          {"mnuFR", "Фискальный регистратор", {}},
          {"lbl1", "-", {}},
          {"mnuQuit", "Выход", QKeySequence("Ctrl+Q")}}},
        {form->mnuFR, "Фискальный регистратор", {{"printCopyChk", "Печать дубликата последнего фискального чека", {}}}},
        {form->mnuCheck,
         "Чек",
         {{"mnuApprove", "Провести", QKeySequence("F2")},
          {"mnuApproveFiscal", "Провести фискально", QKeySequence("F11")},
          {"lblCheck1", "-", {}},
          {"mnuClearCheck", "Очистить чек", QKeySequence("Ctrl+D")},
          {"lblCheck2", "-", {}},
          {"mnuDiscountCard", "Дисконтная карта", QKeySequence("F9")}}},
        {form->mnuSettings,
         "Настройки",
         {{"Settings", "Настройки Brovenal", QKeySequence("Ctrl+S")}, {"Keyboard", "Клавиатура", {}}}},
        {form->mnuHelp,
         "Справка",
         {{"Contents", "Содержание", QKeySequence("F1")},
          {"LineHelp", "-", {}},
          {"About", "О программе", QKeySequence("Ctrl+Shift+F1")}}},
    };
    QList<QAction*> bar = form->menuBar()->actions();
    // Four titles on the bar against five menus in the table: mnuFR is nested in mnuKassa, which
    // the last check of this test confirms.
    ASSERT_EQ(bar.size(), 4);
    for (const Menu& m : menus) {
        ASSERT_NE(m.menu, nullptr) << m.title;
        EXPECT_EQ(m.menu->title(), QString(m.title));
        const QList<QAction*> actions = m.menu->actions();
        // The sizes must agree before the loop, since it indexes both lists with the same i.
        ASSERT_EQ(actions.size(), qsizetype(m.items.size())) << m.title;
        for (size_t i = 0; i < m.items.size(); ++i) {
            const Item& it = m.items[i];
            QAction* a = actions[int(i)];
            EXPECT_EQ(a->objectName(), QString(it.name)) << m.title << " #" << i;
            // A separator is still matched by object name above, but its text and shortcut are not
            // compared.
            if (QString(it.caption) == "-") {
                EXPECT_TRUE(a->isSeparator()) << it.name;
            } else {
                EXPECT_EQ(a->text(), QString(it.caption)) << it.name;
                EXPECT_EQ(a->shortcut(), it.shortcut) << it.name;
            }
        }
    }
    EXPECT_EQ(bar[0]->menu(), form->mnuKassa);
    EXPECT_EQ(bar[3]->menu(), form->mnuHelp);
    EXPECT_EQ(form->mnuFR->menuAction(), form->mnuKassa->actions()[2]);
}

TEST_F(Form1Layout, CheckGridColumnsAndFooter) {
    QAbstractItemModel* model = form->perech->model();
    ASSERT_NE(model, nullptr);
    const QStringList captions = {"list_number", "Штрих-код", "Товар", "Ед. Изм.", "Кол-во",
                                  "Цена", "reestr_number", "tovar_code_number", "Сумма", "point_number"};
    ASSERT_EQ(model->columnCount(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(model->headerData(i, Qt::Horizontal).toString(), captions[i]) << i;

    // The cashier sees the goods columns; the keys stay hidden. Column 1 is the barcode.
    const QStringList shown = {"Штрих-код", "Товар", "Ед. Изм.", "Кол-во", "Цена", "Сумма"};
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(form->perech->isColumnHidden(i), !shown.contains(captions[i])) << captions[i].toStdString();
    EXPECT_EQ(cashier::perechColumnIndex("tovar_bar_code"), 1);
    EXPECT_EQ(cashier::perechColumnIndex("KOL"), 4);
    EXPECT_EQ(cashier::perechColumnIndex("сумма"), 8);
    EXPECT_EQ(cashier::perechColumnIndex("nothing"), -1);

    // Columns 6 and 7 are hidden, so in model order the label under column 5 stands directly left
    // of the sum in column 8.
    EXPECT_EQ(form->perech->columnFooter(5), "Итого");
    EXPECT_TRUE(form->perech->columnFootersVisible());
}

// The footer takes its strip from the rows: scrolled to the end, the last
// line must stand above it, not under it.
TEST_F(Form1Layout, LastLineOfALongCheckIsNotHiddenByTheFooter) {
    showAtDesignSize();
    // Forty rows in the grid's columns.
    auto* model = new QStandardItemModel(40, int(cashier::perechColumns().size()), form->perech);
    form->perech->setModel(model);
    // The design is applied again because the columns now belong to a new model; it must come
    // before scrolling and measuring.
    form->applyPerechDesign();
    form->perech->scrollToBottom();
    // Row 39 is the last of forty. Column 1 is used because it is shown: for a hidden column
    // visualRect returns an empty rectangle.
    const QRect last = form->perech->visualRect(model->index(39, 1));
    const QWidget* viewport = form->perech->viewport();
    EXPECT_TRUE(last.isValid());
    // QRect's bottom() is the last pixel inside, top + height - 1, so the lowest one allowed is
    // height - 1.
    EXPECT_LE(last.bottom(), viewport->height() - 1);
    EXPECT_GE(last.top(), 0);
    // Scrolling by lines: the end of the range is the first whole line of the last page.
    const int top = form->perech->verticalScrollBar()->value();
    EXPECT_GE(form->perech->rowViewportPosition(top), 0);
    // The row before the first visible one must start above the viewport's edge, which shows that
    // top really is the first whole line.
    EXPECT_LT(form->perech->rowViewportPosition(top - 1), 0);
    // Viewport and footer must meet with no gap or overlap, and the footer must end just inside
    // the grid's frame.
    EXPECT_EQ(form->perech->footer()->geometry().top(), viewport->geometry().bottom() + 1);
    EXPECT_EQ(form->perech->footer()->geometry().bottom(), form->perech->height() - 1 - form->perech->frameWidth());
}

TEST_F(Form1Layout, GridGrowsAndBottomBarMovesWithTheWindow) {
    showAtDesignSize();
    const char* header[] = {"Label2", "point2_name", "Label3", "user_name", "Label1",
                            "skidka", "Label8", "nakl_number", "Label4", "articl_name"};
    const char* movesDown[] = {"btnApprove", "btnApproveFiscal", "btnClear", "Label10", "Label5", "Label9"};
    // Looks the design rectangle up in pixels; an unknown name gives an empty one, which then
    // fails the comparison.
    auto design = [](const char* name) {
        for (const Place& p : DesignPlaces)
            if (QString(p.name) == name) return twipsRect(p.left, p.top, p.width, p.height);
        return QRect();
    };
    // Client sizes in turn, with the total move from design they must give.
    // 189 x 439 is an outer width below 3000 twips, 600 x 138 an outer height below it:
    // the layout stays as it was, and the next size moves from the last layout.
    struct Step {
        QSize client;
        // Measured from the design size, not from the previous step.
        int dx, dy;
    };
    // 900 x 500 less 772 x 439 gives 128, 61. The next two sizes are refused, so 700 x 400 is
    // taken from the 900 x 500 layout: 128 - 200 = -72 and 61 - 100 = -39. 190 x 139 is one pixel
    // above the refused width and height and leaves a grid of 186 x 2. The return to 772 x 439
    // must give 0, 0, so no error has built up. The order of the steps therefore matters.
    const Step steps[] = {
        {{900, 500}, 128, 61}, {{189, 439}, 128, 61}, {{600, 138}, 128, 61},
        {{700, 400}, -72, -39}, {{190, 139}, -582, -300}, {{772, 439}, 0, 0},
    };
    for (const Step& s : steps) {
        setClientSize(s.client);
        const std::string at = std::to_string(s.client.width()) + "x" + std::to_string(s.client.height());
        for (const char* name : header) EXPECT_EQ(placeOf(name), design(name)) << name << " at " << at;
        // adjusted moves only the right and bottom edges, so the grid grows from a fixed corner;
        // translated, used for the bottom bar, keeps the size.
        EXPECT_EQ(placeOf("perech"), design("perech").adjusted(0, 0, s.dx, s.dy)) << at;
        for (const char* name : movesDown) EXPECT_EQ(placeOf(name), design(name).translated(0, s.dy)) << name << " at " << at;
        EXPECT_EQ(placeOf("Picture1"), design("Picture1").translated(s.dx, s.dy)) << at;
        // Its place is relative to Picture1, so it stays the same while the panel carries it
        // along.
        EXPECT_EQ(placeOf("RedSumma"), design("RedSumma")) << at;
    }
}

TEST_F(Form1Layout, MaximisedWindowKeepsTheDesignMarginsToTheEdges) {
    form->show();
    // Lets pending resize events arrive before the client area is measured.
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->windowState() & Qt::WindowMaximized);
    const QSize client = form->centralWidget()->size();
    // Unless the window is wider than at design, the margins below would hold without any layout
    // work having been done.
    ASSERT_GT(client.width(), 772);
    // At design the grid ends 4 pixels before the right edge and 89 above the bottom,
    // the total's panel 12 before the right edge and 4 above the bottom.
    const QRect grid = form->perech->geometry();
    // right() is the last pixel inside, so one is added: at design 772 - (767 + 1) = 4.
    EXPECT_EQ(client.width() - (grid.right() + 1), 4);
    EXPECT_EQ(client.height() - (grid.bottom() + 1), 89);
    const QRect panel = form->Picture1->geometry();
    EXPECT_EQ(client.width() - (panel.right() + 1), 12);
    EXPECT_EQ(client.height() - (panel.bottom() + 1), 4);
    EXPECT_EQ(client.height() - (form->btnApprove->geometry().bottom() + 1), 4);
}

TEST_F(Form1Layout, SettingsReachTheTwoControlsWhileTheWindowLives) {
    auto& state = core::form1State();
    // Off comes first, so that the enabled state checked afterwards must come from the second
    // notification and not from the start.
    state.btnClearEnabled.notify(false);
    state.printCopyChkEnabled.notify(false);
    EXPECT_FALSE(form->btnClear->isEnabled());
    EXPECT_FALSE(form->printCopyChk->isEnabled());
    state.btnClearEnabled.notify(true);
    state.printCopyChkEnabled.notify(true);
    EXPECT_TRUE(form->btnClear->isEnabled());
    EXPECT_TRUE(form->printCopyChk->isEnabled());

    // Destroys the window ahead of the fixture's own clean-up. The state outlives it, so a
    // subscription left behind would let a later notify reach deleted widgets.
    form.reset();
    EXPECT_FALSE(state.btnClearEnabled.hasSubscribers());
    EXPECT_FALSE(state.printCopyChkEnabled.hasSubscribers());
    state.btnClearEnabled.notify(false);  // no window: nobody to tell
}

}  // namespace
