/*
 * Builds the full-screen touch window and connects it to the order and the menu. The three grids
 * draw models owned by menu_ and order_; a touch goes to the menu or the order, and the handler
 * then copies the new page texts into the bottom bar's labels. Form_Load has to run once after
 * construction: it starts the order, and only then are tiles laid out through the menu and the
 * hand-over timer started. Paying goes through the keypad window, whose callback posts the order.
 * The handlers trap errors, so a failed step ends that event and not the program.
 */
#include "restaurant/widgets/desktopfrm.h"

#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/widgets/frmlogin.h"
#include "platform/keys/virtualkeys.h"
#include "platform/text/numfmt.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/endprogram.h"
#include "platform/ui/twips.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/qtdialogs.h"
#include "restaurant/colours.h"
#include "restaurant/keycodes.h"
#include "restaurant/menu.h"
#include "restaurant/order.h"
#include "restaurant/posting.h"
#include "restaurant/widgets/cashdesks.h"
#include "restaurant/widgets/gridview.h"
#include "restaurant/widgets/kolfrm.h"
#include "restaurant/widgets/nameeditfrm.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace restaurant {

using platform::ui::pixelsToTwips;

namespace {

// Qt has no role for the desktop's colour; this is the classic desktop blue.
const QColor DesktopColor(58, 110, 165);

// A control with a font of its own: the window's face at its own size,
// upright unless said otherwise.
void setOwnFont(QWidget* w, double points, bool italic = false) {
    QFont f = w->font();
    f.setPointSizeF(points);
    f.setItalic(italic);
    w->setFont(f);
}

GridView* makeGrid(QWidget* parent, const char* name, const QRect& place) {
    auto* g = new GridView(parent);
    g->setObjectName(name);
    g->setGeometry(place);
    return g;
}

// Every event handler of the window catches its errors: the description in
// a plain box, and the event ends.
template <class F>
void guarded(F&& f) {
    core::TrapShowOnly(std::forward<F>(f));
}

constexpr double LabelPoints = 27.75;

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, double points,
                        const QRect& place) {
    auto* b = new platform::ui::WrapButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(place);
    b->setFocusPolicy(Qt::NoFocus);  // touch buttons; keys go to the window
    setOwnFont(b, points);
    return b;
}

QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& title, const QRect& place) {
    auto* f = new QGroupBox(title, parent);
    f->setObjectName(name);
    f->setGeometry(place);
    return f;
}

// A label of the bottom bar: 27.75 pt, 12 pixels below its frame's top.
QLabel* makeFrameLabel(QGroupBox* frame, int index, int left, Qt::Alignment align) {
    auto* l = new QLabel(frame);
    l->setObjectName(QString("Lbl(%1)").arg(index));
    l->setGeometry(left, 12, frame->width() - left - 6, 41);
    l->setAlignment(align | Qt::AlignVCenter);
    setOwnFont(l, 27.75);
    return l;
}

}  // namespace

// The menu keeps to the order it is given here, so order_ has to be declared before menu_ in the
// class: members are initialised in the order of their declaration, not of this list.
DeskTopFrm::DeskTopFrm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      order_(std::make_unique<Restouran>()),
      menu_(std::make_unique<Menu>(*order_)) {
    setObjectName("DeskTopFrm");
    setWindowTitle("Vav'o'Ruvidozaza");
    // Where the window's face is missing, a narrow one keeps the captions inside their buttons.
    QFont font;
    font.setFamilies({"Franklin Gothic Medium", "Liberation Sans Narrow", "DejaVu Sans Condensed"});
    font.setPointSizeF(11.25);
    font.setItalic(true);
    setFont(font);

    // Lines first: they are drawn on the window, under every control.
    buildLines();
    buildGrids();
    buildBottomBar();

    // The views are given the models once; later changes reach the screen through the models,
    // without setting them again.
    VSFlexGrid->setGridModel(&menu_->pathGrid);
    VSFlexGrid1->setGridModel(&menu_->tileGrid);
    VSFlexGrid2->setGridModel(&order_->orderGrid);
    connect(VSFlexGrid, &GridView::cellTouched, this, &DeskTopFrm::VSFlexGrid_Click);
    connect(VSFlexGrid1, &GridView::cellTouched, this, &DeskTopFrm::VSFlexGrid1_Click);
    connect(VSFlexGrid2, &GridView::cellTouched, this, &DeskTopFrm::VSFlexGrid2_Click);
    // The index is captured by value, so each button keeps its own: 0 first, 1 previous, 2 next,
    // the same numbers that GoToPage takes as its mode.
    for (int i = 0; i < 3; ++i) connect(CmdNext[i], &QPushButton::clicked, this, [this, i] { CmdNext_Click(i); });
    connect(CmdApprove, &QPushButton::clicked, this, &DeskTopFrm::CmdApprove_Click);
    connect(CmdApproveFiscal, &QPushButton::clicked, this, &DeskTopFrm::CmdApproveFiscal_Click);
    // Labels and frames take touches through the filter.
    for (QLabel* l : Lbl) l->installEventFilter(this);
    // The frames are watched as well as the labels, so a touch on a frame's title or edge counts
    // like one on the number inside it.
    for (QGroupBox* f : {Frame2, Frame4, Frame5}) f->installEventFilter(this);
    order_->onTotalText = [this](const QString& t) { showTotal(t); };

    // Only prepared here. It is started at the end of Form_Load, so no hand-over runs from it
    // before the order has been started. The result is ignored, as the next tick tries again.
    handOverTimer = new QTimer(this);
    handOverTimer->setInterval(HandOverIntervalMs);
    connect(handOverTimer, &QTimer::timeout, this, [] { HandOverWaiting(); });

    setFixedSize(ScreenWidth, ScreenHeight);
    Form_Resize();  // a hidden window gets its resize event only when shown
}

DeskTopFrm::~DeskTopFrm() = default;

// The geometry is computed in twips while the widgets measure in pixels, so the sizes are
// converted here, in the one place that both Form_Load and Form_Resize use.
GridSizes DeskTopFrm::gridSizes() const {
    return {pixelsToTwips(VSFlexGrid1->width()), pixelsToTwips(VSFlexGrid1->height()),
            pixelsToTwips(VSFlexGrid->width())};
}

// Sets the starting values, starts the order and shows the top level of the menu. The steps depend
// on each other: the order must stand before the menu is read, and a layout must exist before the
// first ShowKat. When the order cannot be started the window stays without tiles, loaded_ stays
// false and the timer does not run.
void DeskTopFrm::Form_Load() {
    guarded([&] {
        // Row 0 of the path is as high as the grid; row 1 below it holds the numbers.
        menu_->pathHeight = pixelsToTwips(VSFlexGrid->height());
        QPalette tiles = VSFlexGrid1->palette();
        tiles.setColor(QPalette::Base, qColor(systemColour(SystemColour::ButtonFace)));
        VSFlexGrid1->setPalette(tiles);

        order_->OrderRows = 32;
        Lbl[0]->setText("1");
        core::deskTopState().KlientNumber = 1;
        Lbl[2]->setText(QString::number(core::deskTopState().KlientNumber));
        order_->OrderTotal = 0;
        showTotal(totalLabelText(0));
        menu_->LayoutPath();

        // StartOrder first finishes a posting that was cut off, then creates the new order, so an
        // old booking is settled before new lines can be entered.
        if (!StartOrder(*order_)) {
            platform::ui::msgBox(order_->lastError);
            return;
        }
        setFixedSize(ScreenWidth, ScreenHeight);
        // From here on Form_Resize lays out through the menu; until now it computed the bare
        // geometry.
        loaded_ = true;
        // The sizes go in before ShowKat, because TileMenu::ShowKat lays out with the sizes kept
        // from the last layout. Both labels are written again after it, since the number of pages
        // depends on the items shown.
        menu_->CalcTileGrid(gridSizes());
        Lbl[1]->setText(menu_->pageCountText());
        menu_->ShowKat(0);
        Lbl[0]->setText(menu_->pageText());
        Lbl[1]->setText(menu_->pageCountText());
        handOverTimer->start();
    });
}

void DeskTopFrm::showTotal(const QString& text) {
    // The total always shows whole: a long one gets a smaller font.
    QLabel* l = Lbl[3];
    // The full label size is passed in each time, not the current one, which an earlier long total
    // may have reduced.
    l->setFont(fittedFont(l->font(), LabelPoints, text, l->width()));
    l->setText(text);
}

void DeskTopFrm::keyPressEvent(QKeyEvent* event) {
    presses_.pressed(*event);
    QWidget::keyPressEvent(event);
}

void DeskTopFrm::keyReleaseEvent(QKeyEvent* event) {
    // A release counts only when presses_ accepts it as belonging to a press seen here, so letting
    // go of a key that was pressed in a dialog does nothing. Qt also sends releases while a key is
    // held down; those are dropped, so holding Enter does not pay repeatedly.
    if (!presses_.released(*event) || event->isAutoRepeat()) return;
    Form_KeyUp(platform::keys::virtualKeyOf(*event));
}

// A box or the keypad over the window takes the keys pressed from then on.
void DeskTopFrm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) presses_.clear();
    QWidget::changeEvent(event);
}

// The arrows turn pages like the previous and next buttons, and Enter pays like the plain pay
// button, without the fiscal mark.
void DeskTopFrm::Form_KeyUp(int keyCode) {
    switch (keyCode) {
    case keycode::Escape: platform::ui::End(0);
    case keycode::Left: CmdNext_Click(1); break;
    case keycode::Right: CmdNext_Click(2); break;
    case keycode::Enter: CmdApprove_Click(); break;
    default: break;
    }
}

void DeskTopFrm::CmdNext_Click(int index) {
    guarded([&] {
        menu_->GoToPage(static_cast<qint16>(index));
        Lbl[0]->setText(menu_->pageText());
    });
}

// Takes the label's index: the page count jumps to the last page, the persons and the total open
// the keypad in their own mode, and the start label returns to the first page. The current page
// label, 0, does nothing.
void DeskTopFrm::Lbl_Click(int index) {
    switch (index) {
    case 1:
        guarded([&] {
            menu_->GoToPage(3);
            // The layout runs again after the jump, so the page count may change; both labels are
            // therefore read after it.
            menu_->CalcTileGrid(gridSizes());
            Lbl[0]->setText(menu_->pageText());
            Lbl[1]->setText(menu_->pageCountText());
        });
        break;
    case 2: ShowKolFrm(true); break;
    case 3: ShowKolFrm(false); break;
    case 4: CmdNext_Click(0); break;
    default: break;
    }
}

// Labels and frames have no click signal, so the release of the mouse or finger is taken as the
// click.
bool DeskTopFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 5; ++i)
            if (watched == Lbl[i]) {
                Lbl_Click(i);
                // Ends the event here. A label ignores mouse releases, so Qt would pass this one
                // on to the frame around it, and for labels 2 to 4 the same action would run a
                // second time.
                return true;
            }
        if (watched == Frame2) Lbl_Click(2);
        if (watched == Frame4) Lbl_Click(3);
        if (watched == Frame5) Lbl_Click(4);
    }
    return QWidget::eventFilter(watched, event);
}

// The mark is set before the keypad opens, because the posting runs from inside that window and
// has to find it on the order. Both steps share one guard: if marking fails, the keypad does not
// open.
void DeskTopFrm::pay(bool fiscal) {
    guarded([&] {
        order_->MarkFiscal(fiscal);
        ShowKolFrm(false);
    });
}

void DeskTopFrm::CmdApprove_Click() { pay(false); }
void DeskTopFrm::CmdApproveFiscal_Click() { pay(true); }

// Opens the keypad for the number of persons (true) or for the payment (false). The mode is set on
// the order and also given to the window, and the callbacks must be in place before runModal,
// which returns only when the window closes.
void DeskTopFrm::ShowKolFrm(bool kolPersonsMode) {
    guarded([&] {
        order_->KolPersonsMode = kolPersonsMode;
        order_->KolDotState = 0;
        KolFrm kol(kolPersonsMode, Lbl[3]->text(), this);
        if (kolPersonsMode)
            kol.move(Frame2->x() - 106, height() - KolFrm::Height - 2);
        else
            kol.move(width() - KolFrm::Width - 4, height() - KolFrm::Height - Frame1->height() - 16);
        // The payment keypad starts higher up, clear of the bottom bar; this is the top that puts
        // its lower edge 2 pixels above the window's bottom, as in the persons mode.
        kol.summaryTop = height() - KolFrm::Height - 2;
        // The label itself holds the number: VSFlexGrid1_Click reads its text when a dish is
        // added, so a new number applies to dishes touched afterwards.
        kol.setPersons = [this](const QString& persons) { Lbl[2]->setText(persons); };
        // False tells the keypad that nothing was booked and the order is still open. After a
        // success the order object already stands for the new order, so the list is refreshed only
        // then.
        kol.post = [this] {
            if (!PostCheck(*order_)) return false;
            order_->RefreshOrder();
            return true;
        };
        platform::widgets::runModal(kol);
    });
}

void DeskTopFrm::OpenKassa() {
    guarded([&] {
        core::frmLogin login(this);
        platform::widgets::runModal(login);
        // The outcome of the login is read from the shared desk state once the window has closed;
        // the result of runModal is not used.
        if (core::deskTopState().LoginSucceeded) openCashDesks(this);
    });
}

void DeskTopFrm::VSFlexGrid_Click(int, int column) {
    // The cursor is changed outside the guard. The guard ends an error inside itself, so the wait
    // cursor is taken back in either case.
    setCursor(Qt::WaitCursor);
    guarded([&] {
        menu_->pathTouched(column);
        Lbl[0]->setText(menu_->pageText());
        Lbl[1]->setText(menu_->pageCountText());
    });
    unsetCursor();
}

void DeskTopFrm::VSFlexGrid1_Click(int row, int column) {
    setCursor(Qt::WaitCursor);
    // Stays None when tileTouched fails, so an error opens no further window.
    MenuRequest request = MenuRequest::None;
    guarded([&] {
        request = menu_->tileTouched(row, column, Lbl[2]->text());
        Lbl[0]->setText(menu_->pageText());
        Lbl[1]->setText(menu_->pageCountText());
    });
    unsetCursor();
    // Requests are carried out only now, after the guard has ended and the cursor is back to
    // normal, because both open modal windows that wait for the user.
    if (request == MenuRequest::OpenKassa) OpenKassa();
    if (request == MenuRequest::FiscalPayment) CmdApproveFiscal_Click();
}

void DeskTopFrm::VSFlexGrid2_Click(int row, int) {
    guarded([&] {
        const std::optional<TouchedLine> line = lineAtRow(order_->orderGrid, row);
        // A touch on a row that belongs to no order line is ignored.
        if (!line) return;
        NameEditFrm editor(*order_, *line, this);
        // The editor is placed next to the touched line, so the first row in view counts as well
        // as the row itself. The lower limit of 0 covers a view that reports no row at its top.
        // The sum is done in twips and turned into pixels only for the move.
        const int top = editorTop(pixelsToTwips(VSFlexGrid2->y()), row, std::max(VSFlexGrid2->rowAt(0), 0),
                                  order_->orderGrid.rowHeight(row));
        editor.move(platform::ui::twipsToPixels(OrderLineEditor::Left), platform::ui::twipsToPixels(top));
        platform::widgets::runModal(editor);
    });
}

// The positions here and in buildBottomBar are those of a window of 1024 by 768 pixels.
// Form_Resize works out the same numbers at that size, so a change to one of them has to be made
// in both places.
void DeskTopFrm::buildGrids() {
    VSFlexGrid = makeGrid(this, "VSFlexGrid", QRect(10, 9, 710, 46));
    QFont path = font();
    path.setFamilies({"Franklin Gothic Medium", "Liberation Sans Narrow", "DejaVu Sans Condensed"});
    path.setPointSizeF(12.75);
    path.setItalic(false);
    VSFlexGrid->setFont(path);
    VSFlexGrid1 = makeGrid(this, "VSFlexGrid1", QRect(10, 60, 710, 632));
    VSFlexGrid2 = makeGrid(this, "VSFlexGrid2", QRect(724, 9, 294, 683));
    QFont tiles = font();
    tiles.setFamilies({"Franklin Gothic Book", "Liberation Sans Narrow", "DejaVu Sans Condensed"});
    tiles.setPointSizeF(8.25);
    tiles.setItalic(false);
    VSFlexGrid1->setFont(tiles);
}

void DeskTopFrm::buildBottomBar() {
    CmdApproveFiscal = makeButton(this, "CmdApproveFiscal", "ПРОВЕСТИ ФИСКАЛЬНО", 12, QRect(3, 702, 98, 56));

    // Frames before the page buttons: "|<" stands over Frame5.
    Frame5 = makeFrame(this, "Frame5", "НАЧАЛО", QRect(108, 699, 73, 59));
    setOwnFont(Frame5, 12, true);
    Frame1 = makeFrame(this, "Frame1", "СТРАНИЦА", QRect(303, 699, 94, 59));
    setOwnFont(Frame1, 12, true);
    Frame3 = makeFrame(this, "Frame3", "ПОСЛЕДНЯЯ", QRect(519, 699, 100, 59));
    Frame2 = makeFrame(this, "Frame2", " ПЕРСОН ", QRect(627, 699, 85, 59));
    Frame4 = makeFrame(this, "Frame4", "   ИТОГО К ОПЛАТЕ   ", QRect(727, 699, 163, 59));
    setOwnFont(Frame4, 12);

    Lbl[0] = makeFrameLabel(Frame1, 0, 6, Qt::AlignHCenter);
    Lbl[1] = makeFrameLabel(Frame3, 1, 6, Qt::AlignHCenter);
    Lbl[2] = makeFrameLabel(Frame2, 2, 6, Qt::AlignHCenter);
    Lbl[3] = makeFrameLabel(Frame4, 3, 6, Qt::AlignRight);
    Lbl[4] = makeFrameLabel(Frame5, 4, 6, Qt::AlignHCenter);
    // Fixed text: this label names the first page and is not updated when pages turn.
    Lbl[4]->setText("1");
    QPalette persons = Lbl[2]->palette();
    persons.setColor(QPalette::WindowText, DesktopColor);
    Lbl[2]->setPalette(persons);
    QPalette total = Lbl[3]->palette();
    total.setColor(QPalette::WindowText, QColor(128, 0, 0));
    Lbl[3]->setPalette(total);

    const char* pageCaptions[] = {"|<", "<<", ">>"};
    const QRect pagePlaces[] = {QRect(114, 702, 65, 56), QRect(186, 702, 112, 56), QRect(402, 702, 112, 56)};
    for (int i = 0; i < 3; ++i)
        CmdNext[i] = makeButton(this, QString("CmdNext(%1)").arg(i), pageCaptions[i], 21.75, pagePlaces[i]);

    CmdApprove = makeButton(this, "CmdApprove", "< ОПЛАТИТЬ >", 14.25, QRect(894, 702, 128, 56));
}

void DeskTopFrm::buildLines() {
    const QColor workspace = palette().color(QPalette::Dark);
    const char* names[] = {"Line1", "Line2", "Line3", "Line4", "Line5", "Line6"};
    // Holds the addresses of the member pointers, so the loop can fill the members themselves;
    // names and members have to stay in the same order.
    platform::ui::FrameLine** lines[] = {&Line1, &Line2, &Line3, &Line4, &Line5, &Line6};
    for (int i = 0; i < 6; ++i) {
        auto* line = new platform::ui::FrameLine(this);
        line->setObjectName(names[i]);
        line->setColor(workspace);
        *lines[i] = line;
    }
}

void DeskTopFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Fits the controls to the window: the bottom bar keeps its height, the tile grid takes the height
// above it, and the order list takes the width left over on the right. The path and tile grids are
// sized first, because the list, the lines and the right-hand controls are placed from their
// edges.
void DeskTopFrm::Form_Resize() {
    const int H = height();
    const int W = width();
    move(0, 0);
    // At a height of 768 the buttons stand at 702 and the frames, 3 pixels higher, at 699.
    const int buttonsTop = H - 66;
    for (QPushButton* b : CmdNext) b->move(b->x(), buttonsTop);
    // In a very small window the sizes below could become negative, so only the page buttons have
    // moved by then.
    if (pixelsToTwips(H) < 5000 || pixelsToTwips(W) < 5000) return;

    VSFlexGrid->resize(W - 314, VSFlexGrid->height());
    VSFlexGrid1->resize(W - 314, buttonsTop - 10 - VSFlexGrid1->y());
    // At a width of 1024 the tile grid is 710 wide from x = 10, so the list starts at 724 and gets
    // 1024 - 724 - 6 = 294 pixels.
    const int orderLeft = VSFlexGrid1->x() + VSFlexGrid1->width() + 4;
    VSFlexGrid2->setGeometry(orderLeft, VSFlexGrid->y(), W - orderLeft - 6, buttonsTop - 10 - VSFlexGrid->y());

    const int bottom = buttonsTop - 6;
    const int tilesRight = VSFlexGrid1->x() + VSFlexGrid1->width();
    const int right = VSFlexGrid2->x() + VSFlexGrid2->width() + 3;
    Line1->setLine(QLine(6, 6, right, 6));
    Line2->setLine(QLine(6, bottom, right, bottom));
    Line3->setLine(QLine(6, 6, 6, bottom));
    Line4->setLine(QLine(tilesRight, 6, tilesRight, bottom));
    Line5->setLine(QLine(right, 6, right, bottom));
    Line6->setLine(QLine(6, 57, tilesRight, 57));

    CmdApproveFiscal->move(CmdApproveFiscal->x(), buttonsTop);
    CmdApprove->move(orderLeft + 170, buttonsTop);
    for (QGroupBox* f : {Frame1, Frame2, Frame3, Frame5}) f->move(f->x(), buttonsTop - 3);
    Frame4->move(orderLeft + 3, buttonsTop - 3);

    // The order is told the size of its list in twips, as its grid works in the same unit.
    order_->gridSize = {pixelsToTwips(VSFlexGrid2->width()), pixelsToTwips(VSFlexGrid2->height())};
    if (loaded_) {
        guarded([&] {
            menu_->CalcTileGrid(gridSizes());
            // A new height can change the rows per page and with them the number of pages.
            Lbl[1]->setText(menu_->pageCountText());
        });
    } else {
        menu_->tiles.CalcTileGrid(gridSizes());  // the geometry alone: no database before the set-up
        menu_->tileGrid.publish();
    }
}

}  // namespace restaurant
