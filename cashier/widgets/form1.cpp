/*
 * Builds and runs the cashier's main window: header, check grid, bottom bar and menu, laid out in
 * twips. The constructor creates the controls, then joins them to CheckGrid and SalesCheck;
 * Form_Load gives CashierStart the callbacks through which the start drives the window. Buttons,
 * menu shortcuts and keypad keys share the same handlers, which pass the work to the check or to
 * the posting, and changes come back through callbacks such as shownChanged. A filter on the whole
 * application sees keys before the controls do. Ordinary closing runs through closeEvent, a
 * termination signal through Form_Terminate, and closed_ stops the signal from repeating the
 * closing steps.
 */
#include "cashier/widgets/form1.h"

#include "cashier/cashierstart.h"
#include "cashier/widgets/form3.h"
#include "cashdesk/widgets/frmsales.h"
#include "cashdesk/widgets/moneymovinggrid.h"
#include "config/widgets/frmabout.h"
#include "config/widgets/frmkeyboard.h"
#include "core/openrecordset.h"
#include "core/opensettings.h"
#include "core/startup.h"
#include "core/widgets/frmlogin.h"
#include "core/widgets/windowports.h"
#include "platform/keys/virtualkeys.h"
#include "cashier/widgets/perechgrid.h"
#include "core/errortrap.h"
#include "cashier/posting.h"
#include "cashier/widgets/frmapprov.h"
#include "core/frontstate.h"
#include "core/program.h"
#include "platform/fiscal/emulator.h"
#include "platform/widgets/controls.h"
#include "platform/ui/twips.h"
#include "platform/ui/endprogram.h"
#include "platform/widgets/qtdialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSessionManager>
#include <QUrl>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTimer>

namespace cashier {

using platform::ui::pixelsToTwips;
using platform::ui::twipsRect;
using platform::ui::twipsToPixels;

namespace {

// Widths in twips of the visible columns, by data field (the computed one by caption).
int perechColumnWidth(const PerechColumn& c) {
    // The computed column has no data field, so its caption serves as the key; it matches none of
    // the names below and takes the last width.
    const QString key = c.field.isEmpty() ? c.caption : c.field;
    if (key == "tovar_bar_code") return 2100;
    if (key == "tovar_name") return 4200;
    if (key == "izmer_name") return 1000;
    if (key == "kol") return 1000;
    if (key == "cena_rozn") return 1300;
    return 1300;  // Сумма
}

// W needs a constructor that takes just the parent. The parent owns the control, so the caller
// keeps a plain pointer and never deletes it.
template <class W>
W* make(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(twipsRect(left, top, width, height));
    return w;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                  int height) {
    auto* l = make<QLabel>(parent, name, left, top, width, height);
    l->setText(text);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// A header value: a sunken box in the window's background colour.
QLabel* makeValueBox(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* l = makeLabel(parent, name, QString(), left, top, width, height);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setLineWidth(1);
    l->setIndent(3);
    l->setAutoFillBackground(true);
    l->setBackgroundRole(QPalette::Window);
    return l;
}

// A pointSize of 0 keeps the size the control already has; the weight is set either way, so
// passing false also removes an inherited bold.
void setControlFont(QWidget* w, double pointSize, bool bold) {
    QFont f = w->font();
    if (pointSize > 0) f.setPointSizeF(pointSize);
    f.setBold(bold);
    w->setFont(f);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                        int height) {
    auto* b = new platform::ui::WrapButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(twipsRect(left, top, width, height));
    b->setAutoDefault(false);
    return b;
}

// The default empty key sequence leaves the item without a shortcut. The same QAction is later
// switched on and off by the window, so its shortcut follows that state.
QAction* addItem(QMenu* menu, const char* name, const QString& text, const QKeySequence& shortcut = {}) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    return a;
}

QAction* addSeparator(QMenu* menu, const char* name) {
    QAction* a = menu->addSeparator();
    a->setObjectName(name);
    return a;
}

// The boxes while the program ends on a termination signal: none is shown,
// each is answered as cancelled (No where there is no Cancel), so that none
// holds the end up and none leads to more work.
class CancellingDialogs : public platform::ui::Dialogs {
public:
    // Cancel is looked for first, then No. A Yes/No/Cancel box is answered Cancel, a Yes/No box
    // No, and a box with neither, such as a lone OK, gets its first answer; the list must
    // therefore not be empty.
    platform::ui::Answer message(const platform::ui::Message& m) override {
        const QList<platform::ui::Answer> answers = platform::ui::answersOf(m.buttons);
        for (platform::ui::Answer a : {platform::ui::Answer::Cancel, platform::ui::Answer::No})
            if (answers.contains(a)) return a;
        return answers.front();
    }
    // An empty optional stands for a cancelled input, which differs from an entered empty string.
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return std::nullopt; }
    // The function that would run the window is not called, so no new event loop starts while the
    // process is ending.
    int runModal(QObject&, const std::function<int()>&) override { return 0; }
};

// The menu and its action in the bar are two objects; both get the name, so a search by object
// name finds either one.
QMenu* addMenu(QMenuBar* bar, const char* name, const QString& title) {
    QMenu* m = bar->addMenu(title);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    return m;
}

}  // namespace

// The order matters: the build methods fill the raw control pointers, and bindCheck, the
// subscriptions and the filters use them afterwards.
Form1::Form1(QWidget* parent) : QMainWindow(parent), client_(new QWidget(this)) {
    setObjectName("Form1");
    setWindowTitle("ЖЕВ Рабочее место кассира");
    client_->setObjectName("Form1Client");
    setCentralWidget(client_);
    buildMenu();
    buildHeader();
    buildGrid();
    buildBottomBar();

    // Installed after the controls exist, because a resize of the client area leads to
    // Form_Resize, which moves them.
    client_->installEventFilter(this);
    // The menu bar's height is added so that the client area, not the whole window, gets the
    // design size the controls are placed for.
    resize(twipsToPixels(DesignClientWidth), twipsToPixels(DesignClientHeight) + menuBar()->sizeHint().height());
    setWindowState(Qt::WindowMaximized);

    bindCheck();

    // These switches live in state shared with other windows. The returned numbers are kept
    // because the callbacks hold this window and must be removed before it goes.
    auto& state = core::form1State();
    btnClearSubscription_ = state.btnClearEnabled.subscribe([this](bool on) { btnClear->setEnabled(on); });
    printCopyChkSubscription_ =
        state.printCopyChkEnabled.subscribe([this](bool on) { printCopyChk->setEnabled(on); });
    connectPosting();
    connectMenu();
    // On the application object the filter sees events of every object in it, other windows
    // included; previewKey sorts out those that are not this window's. Events of client_ now pass
    // eventFilter twice, first for the application and then for client_ itself.
    qApp->installEventFilter(this);
    // From here on, through the start and its limited modes, a termination
    // signal (as a task manager sends it) closes as code 3.
    new TerminationSignal([this] { Form_Terminate(); }, this);
}

Form1::~Form1() {
    qApp->removeEventFilter(this);
    // The check goes before the controls that show it.
    static_cast<PerechGrid*>(perech)->bind(nullptr);
    // The view drops its model before the grid object behind it is destroyed.
    perech->setModel(nullptr);
    // SalesCheck holds references to the CheckGrid and to Timer1, so it must go before checkGrid_
    // and before the child widgets, which the base class deletes after this destructor.
    sales_.reset();
    checkGrid_.reset();
    auto& state = core::form1State();
    // Without this the shared state would keep callbacks that reach into a destroyed window.
    state.btnClearEnabled.unsubscribe(btnClearSubscription_);
    state.printCopyChkEnabled.unsubscribe(printCopyChkSubscription_);
}

void Form1::buildHeader() {
    Label2 = makeLabel(client_, "Label2", "Покупатель", 0, 90, 1575, 255);
    point2_name = makeValueBox(client_, "point2_name", 1575, 90, 3120, 255);
    Label3 = makeLabel(client_, "Label3", "Пользователь", 0, 405, 1575, 255);
    user_name = makeValueBox(client_, "user_name", 1575, 405, 3120, 255);
    Label1 = makeLabel(client_, "Label1", "Скидка", 4770, 225, 810, 255);
    skidka = makeValueBox(client_, "skidka", 5580, 180, 1455, 360);
    skidka->setAlignment(Qt::AlignCenter);
    setControlFont(skidka, 13.5, false);
    Label8 = makeLabel(client_, "Label8", "Чек №", 7650, 90, 1620, 255);
    nakl_number = makeValueBox(client_, "nakl_number", 9270, 90, 2220, 255);
    Label4 = makeLabel(client_, "Label4", "Статья", 7650, 405, 1620, 255);
    articl_name = makeValueBox(client_, "articl_name", 9270, 405, 2220, 255);
}

void Form1::buildGrid() {
    perech = make<PerechGrid>(client_, "perech", 0, 720, 11520, 4530);
    const auto& columns = perechColumns();
    // A model with no rows but with all captions gives the view its columns, so that
    // applyPerechDesign can address them by number before the check's grid is bound.
    auto* design = new QStandardItemModel(0, int(columns.size()), perech);
    for (int i = 0; i < int(columns.size()); ++i) design->setHeaderData(i, Qt::Horizontal, columns[i].caption);
    perech->setModel(design);
    perech->setColumnFootersVisible(true);
    perech->setSelectionBehavior(QAbstractItemView::SelectItems);
    perech->setSelectionMode(QAbstractItemView::SingleSelection);
    // The row height follows the font: its height plus 6 pixels, the same for each row.
    perech->verticalHeader()->setDefaultSectionSize(perech->fontMetrics().height() + 6);
    applyPerechDesign();
}

// The position in perechColumns() is used directly as the view's column number. It runs again
// after a bind or rebind because a view that gets new columns does not keep widths and hidden
// marks reliably.
void Form1::applyPerechDesign() {
    const auto& columns = perechColumns();
    for (int i = 0; i < int(columns.size()); ++i) {
        perech->setColumnHidden(i, !columns[i].visible);
        if (columns[i].visible) perech->setColumnWidth(i, twipsToPixels(perechColumnWidth(columns[i])));
        perech->setColumnFooter(i, columns[i].footer);
    }
}

void Form1::buildBottomBar() {
    btnApprove = makeButton(client_, "btnApprove", "Провести (F2)", 45, 5355, 2580, 1170);
    setControlFont(btnApprove, 13.5, true);
    btnApproveFiscal = makeButton(client_, "btnApproveFiscal", "Провести как фискальный (F11)", 2640, 5355, 2790, 570);
    setControlFont(btnApproveFiscal, 0, true);
    btnClear = makeButton(client_, "btnClear", "Удалить чек (Ctrl+D)", 2640, 5970, 2790, 555);
    setControlFont(btnClear, 0, true);

    // The hints are created before Picture1, so the panel lies above them as a later sibling. They
    // reach from 5535 to 11400 and the panel from 6120 to 11400, which leaves 585 twips of each
    // hint uncovered at design size.
    Label10 = makeLabel(client_, "Label10", "F2 - Провести не фискально", 5535, 5400, 5865, 285);
    Label5 = makeLabel(client_, "Label5", "F9 - Скидка по карте", 5535, 5805, 5865, 285);
    Label9 = makeLabel(client_, "Label9", "F11 - Провести ФИСКАЛЬНО", 5535, 6210, 5865, 285);
    for (QLabel* l : {Label10, Label5, Label9}) setControlFont(l, 12, true);

    // An opaque panel: at design it covers the hints' right ends; maximised it moves clear of them.
    Picture1 = make<QWidget>(client_, "Picture1", 6120, 5340, 5280, 1185);
    Picture1->setAutoFillBackground(true);
    // The position is relative to the panel, so the total moves with Picture1 and Form_Resize
    // needs no line for it.
    RedSumma = makeLabel(Picture1, "RedSumma", "0,00", 90, 90, 5190, 1050);
    RedSumma->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RedSumma->setFont(QFont("Arial", 50));
    QPalette red = RedSumma->palette();
    red.setColor(QPalette::WindowText, QColor(125, 0, 0));
    RedSumma->setPalette(red);

    // Set to 200 ms but not started here; SalesCheck receives it in bindCheck and works with it
    // from then on.
    Timer1 = new QTimer(Picture1);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(200);
}

// F2, F11 and F9 are also the substitutes previewKey sends for keypad keys, and it names the
// matching items there; a changed shortcut has to be changed in both places.
void Form1::buildMenu() {
    QMenuBar* bar = menuBar();

    mnuKassa = addMenu(bar, "mnuKassa", "Касса");
    kassa = addItem(mnuKassa, "kassa", "Работа с кассами", QKeySequence(Qt::CTRL | Qt::Key_K));
    mnuGINs = addItem(mnuKassa, "mnuGINs", "Кассовые чеки за смену", QKeySequence(Qt::CTRL | Qt::Key_L));
    // Built by hand because addMenu takes a menu bar, while this menu hangs inside another one.
    // Its action gets the same name as the menu.
    mnuFR = mnuKassa->addMenu("Фискальный регистратор");
    mnuFR->setObjectName("mnuFR");
    mnuFR->menuAction()->setObjectName("mnuFR");
    printCopyChk = addItem(mnuFR, "printCopyChk", "Печать дубликата последнего фискального чека");
    lbl1 = addSeparator(mnuKassa, "lbl1");
    mnuQuit = addItem(mnuKassa, "mnuQuit", "Выход", QKeySequence(Qt::CTRL | Qt::Key_Q));

    mnuCheck = addMenu(bar, "mnuCheck", "Чек");
    mnuApprove = addItem(mnuCheck, "mnuApprove", "Провести", QKeySequence(Qt::Key_F2));
    mnuApproveFiscal = addItem(mnuCheck, "mnuApproveFiscal", "Провести фискально", QKeySequence(Qt::Key_F11));
    lblCheck1 = addSeparator(mnuCheck, "lblCheck1");
    mnuClearCheck = addItem(mnuCheck, "mnuClearCheck", "Очистить чек", QKeySequence(Qt::CTRL | Qt::Key_D));
    lblCheck2 = addSeparator(mnuCheck, "lblCheck2");
    mnuDiscountCard = addItem(mnuCheck, "mnuDiscountCard", "Дисконтная карта", QKeySequence(Qt::Key_F9));

    mnuSettings = addMenu(bar, "mnuSettings", "Настройки");
    Settings = addItem(mnuSettings, "Settings", "Настройки Brovenal", QKeySequence(Qt::CTRL | Qt::Key_S));
    Keyboard = addItem(mnuSettings, "Keyboard", "Клавиатура");

    mnuHelp = addMenu(bar, "mnuHelp", "Справка");
    Contents = addItem(mnuHelp, "Contents", "Содержание", QKeySequence(Qt::Key_F1));
    LineHelp = addSeparator(mnuHelp, "LineHelp");
    About = addItem(mnuHelp, "About", "О программе", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F1));
}

// A resize of client_ arrives here twice, through both filters. The second Form_Resize finds no
// difference from the size just stored and returns, so nothing moves twice.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) Form_Resize();
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        previewKey(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// The outer size is taken as the client area plus the design's frame and menu,
// so that the layout does not depend on the window manager's decorations.
void Form1::Form_Resize() {
    // At design size 11580 + (11735 - 11580) gives 11735, the starting LastWidth, so the first
    // layout at that size moves nothing. The height works alike: 6585 + 915 = 7500.
    const int width = pixelsToTwips(client_->width()) + (DesignWidth - DesignClientWidth);
    const int height = pixelsToTwips(client_->height()) + (DesignHeight - DesignClientHeight);
    // A very small window is not laid out, and the last size stays as it was. When the window
    // grows again, the difference is taken from the last real layout, so the controls do not
    // drift.
    if (width < 3000 || height < 3000) return;
    // Zero means that no size is known yet: the present one becomes the base and gives a
    // difference of 0.
    if (LastWidth == 0) LastWidth = width;
    if (LastHeight == 0) LastHeight = height;
    const int dW = width - LastWidth;
    const int dH = height - LastHeight;
    if (dW == 0 && dH == 0) return;

    // Controls move by the change since the last layout, not to computed places. If the width goes
    // from 11735 to 14735, the grid grows and the panel shifts right by 3000 twips, while buttons
    // and hints keep their left edge.
    const int dx = twipsToPixels(dW);
    const int dy = twipsToPixels(dH);
    perech->resize(perech->width() + dx, perech->height() + dy);
    // These follow the bottom edge only; Picture1 below follows the right edge too, which uncovers
    // the hints as the window widens.
    for (QWidget* w : std::initializer_list<QWidget*>{btnApprove, btnApproveFiscal, btnClear, Label10, Label5, Label9})
        w->move(w->x(), w->y() + dy);
    Picture1->move(Picture1->x() + dx, Picture1->y() + dy);
    // Both sizes are stored together after the moves; skipping this would apply the same
    // difference again at the next resize.
    LastWidth = width;
    LastHeight = height;
}

// ---- The open check: lines, totals, the discount card ----

void Form1::bindCheck() {
    // ListData holds no records yet. It is opened during the start by openListData, which must
    // then call perech_Rebind for the lines to appear.
    checkGrid_ = std::make_unique<CheckGrid>(ListData);
    // The check works on the window's own timer and RebindGrid flag, so a change made on either
    // side, such as in resetLayout, is seen by both.
    sales_ = std::make_unique<SalesCheck>(*checkGrid_, Timer1, &RebindGrid);
    sales_->shownChanged = [this] { showCheck(); };
    sales_->focusGrid = [this] { perech->setFocus(); };
    static_cast<PerechGrid*>(perech)->bind(checkGrid_.get());
    // Applied again because bind has just joined the view to the check's grid in place of the
    // design model.
    applyPerechDesign();
    connect(btnClear, &QPushButton::clicked, this, [this] { btnClear_Click(); });
    connect(mnuClearCheck, &QAction::triggered, this, [this] { btnClear_Click(); });
    connect(mnuDiscountCard, &QAction::triggered, this, [this] { mnuDiscountCard_Click(); });
}

// Copies the whole header and the total on each call, so SalesCheck needs a single callback and
// need not say which value changed.
void Form1::showCheck() {
    const SalesCheck::Header& h = sales_->header;
    point2_name->setText(h.point2_name);
    articl_name->setText(h.articl_name);
    nakl_number->setText(h.nakl_number);
    user_name->setText(h.user_name);
    skidka->setText(h.skidka);
    RedSumma->setText(sales_->RedSumma);
}

// The design is put on after the rebind, since it acts on the columns the view has at that moment.
void Form1::perech_Rebind() {
    core::TrapVoid(QStringLiteral("Form1: perech_Rebind"), [&] { checkGrid_->rebind(); });
    applyPerechDesign();
}

// These handlers only pass the call on; sales_ exists from the constructor's bindCheck until the
// destructor.
void Form1::CreateNewGIN() { sales_->CreateNewGIN(); }
void Form1::PoluchCalc() { sales_->PoluchCalc(); }
void Form1::perech_AfterUpdate() { sales_->perech_AfterUpdate(); }
void Form1::Timer1_Timer() { sales_->Timer1_Timer(); }
void Form1::btnClear_Click() { sales_->btnClear_Click(); }

// The inner block destroys the card window before the re-pricing starts. The result of runModal is
// not used: the check is re-priced however the card window was closed.
void Form1::mnuDiscountCard_Click() {
    {
        Form3 card(this);
        platform::widgets::runModal(card);
    }
    sales_->repriceByCard();
    perech->setFocus();
}

// ---- end of the open check ----
// --- Posting (F2, F11) ---

void Form1::connectPosting() {
    // A button and its menu item lead to one handler. The keypad calls the same handlers straight
    // from previewKey, so a change made in them covers all three ways.
    connect(btnApprove, &QPushButton::clicked, this, [this] { btnApprove_Click(); });
    connect(btnApproveFiscal, &QPushButton::clicked, this, [this] { btnApproveFiscal_Click(); });
    connect(mnuApprove, &QAction::triggered, this, [this] { btnApprove_Click(); });
    connect(mnuApproveFiscal, &QAction::triggered, this, [this] { btnApproveFiscal_Click(); });
}

// Built at first use, which may come from a button or already from the start through
// resumePending. The callbacks are set once and hold this window; posting_ is declared after
// FiscalPrinter and is therefore destroyed before it.
CheckPosting& Form1::posting() {
    if (!posting_) {
        posting_ = std::make_unique<CheckPosting>(
            core::LocalConnection(), FiscalPrinter, sale::MakeFiscalDriver,
            platform::ui::clock());
        CheckPosting::Window& w = posting_->window;
        w.buyerCaption = [this] { return point2_name->text(); };
        // An edit in progress is saved as its Enter would; a refused one stops the posting.
        w.savePendingEdit = [this] { return !checkGrid_->editing() || checkGrid_->commitEdit(); };
        // The answer travels through the shared MayApprovNakl. It is cleared first, so an approval
        // left from an earlier check cannot count for this one, and a calculator closed without
        // approving yields false.
        w.approvePayment = [this](const QString& summa) {
            core::form1State().MayApprovNakl = false;
            frmApprov calculator(this);
            calculator.Summa->setText(summa);
            platform::widgets::runModal(calculator);
            return core::form1State().MayApprovNakl;
        };
        // Header first, then the grid's lines, then the work that follows an updated line; the
        // focus comes last so that the cashier can go on in the grid.
        w.newCheckShown = [this] {
            sales_->checkReplaced();
            perech_Rebind();
            perech_AfterUpdate();
            perech->setFocus();
        };
    }
    return *posting_;
}

void Form1::btnApprove_Click() { posting().btnApprove_Click(); }

void Form1::btnApproveFiscal_Click() { posting().btnApproveFiscal_Click(); }

// --- end of posting ---
// ---- Start, menu and closing ----

void Form1::connectMenu() {
    connect(kassa, &QAction::triggered, this, [this] { Kassa_Click(); });
    connect(mnuGINs, &QAction::triggered, this, [this] { mnuGINs_Click(); });
    connect(printCopyChk, &QAction::triggered, this, [this] { printCopyChk_Click(); });
    connect(mnuQuit, &QAction::triggered, this, [this] { mnuQuit_Click(); });
    connect(Settings, &QAction::triggered, this, [this] { Settings_Click(); });
    connect(Keyboard, &QAction::triggered, this, [this] { Keyboard_Click(); });
    connect(Contents, &QAction::triggered, this, [this] { Contents_Click(); });
    connect(About, &QAction::triggered, this, [this] { About_Click(); });
}

// Only fills in what the start may ask of the window; CashierStart decides which callbacks run and
// in what order. The window object must outlive the call, since each callback that touches it
// holds a plain pointer to it.
void Form1::Form_Load() {
    CashierStart::Window w;
    // Success is read from the shared LoginSucceeded, not from the dialog's result.
    w.login = [this] {
        core::frmLogin login(this);
        platform::widgets::runModal(login);
        return core::form1State().LoginSucceeded;
    };
    w.makeDriver = sale::MakeFiscalDriver;
    w.printCopyChkEnabled = [this](bool on) { printCopyChk->setEnabled(on); };
    w.resumePending = [this] { return posting().resumePending(); };
    w.createNewGIN = [this] { CreateNewGIN(); };
    // Opening and rebinding belong together: the view shows the new recordset only after the
    // rebind.
    w.openListData = [this] {
        ListData = core::OpenRecordset(QStringLiteral("select * from list"), core::LocalConnection(), 1, 3, 3);
        perech_Rebind();
    };
    w.showBuyer = [this](const QString& s) { point2_name->setText(s); };
    w.showArticle = [this](const QString& s) { articl_name->setText(s); };
    w.showUser = [this](const QString& s) { user_name->setText(s); };
    w.showNaklNumber = [this](const QString& s) { nakl_number->setText(s); };
    // Moves no control, it only sets the base for the next Form_Resize. That holds as long as the
    // controls still stand at their design places, as they do before the window is first shown.
    w.resetLayout = [this] {
        RebindGrid = true;
        LastWidth = DesignWidth;
        LastHeight = DesignHeight;
    };
    w.afterUpdate = [this] { perech_AfterUpdate(); };
    w.btnClearEnabled = [this](bool on) { btnClear->setEnabled(on); };
    w.moneyMovingGrid = [this] {
        cashdesk::MoneyMovingGrid desks(this);
        platform::widgets::runModal(desks);
    };
    // Form_Activate is called directly as well, so the focus and the barcode column are set even
    // if the activation event comes late or not at all. A second call does no harm.
    w.show = [this] {
        showMaximized();
        activateWindow();
        Form_Activate();
    };
    CashierStart start(std::move(w), FiscalPrinter);
    // winId() creates the native window if there is none yet, so the start gets a valid handle
    // although nothing is on the screen.
    start.Form_Load(quint64(winId()));

    // The end of the desktop session closes the window as well.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { closeFor(CloseBySession); });
}

// Runs at each activation of the window. Exceptions are swallowed, because this is called from
// event() and Qt does not support exceptions passing through its event loop.
void Form1::Form_Activate() {
    try {
        perech->setFocus();
        // A cell still being edited (a refused code behind a closed box) keeps its place.
        const int barcode = perechColumnIndex(QStringLiteral("tovar_bar_code"));
        if (!checkGrid_->editing() && checkGrid_->col() != barcode) checkGrid_->setCol(barcode);
    } catch (...) {
    }
}

bool Form1::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return QMainWindow::event(event);
}

// A keypad key is handled in two steps: its press sends a substitute key to the control, its
// release does the work. Other keys go on to their target, since the method then returns false.
bool Form1::previewKey(QObject* watched, QKeyEvent* event) {
    auto* target = qobject_cast<QWidget*>(watched);
    // The application filter also delivers keys of dialogs and objects that are not widgets; those
    // pass untouched, so keypad keys do not start a posting from behind a modal window.
    if (!target || target->window() != this) return false;
    const int key = platform::keys::virtualKeyOf(*event);
    if (IsKeypadKey(key)) {
        if (event->type() == QEvent::KeyPress) {
            // The substitute goes to the control alone, past the menu's shortcuts:
            // the key up does the key's work once.
            Qt::Key substitute = Qt::Key_Escape;
            QAction* item = nullptr;  // the menu item with the substitute as its shortcut
            // KeypadKeyDown returns virtual key codes: 113 becomes F2, 122 F11 and 120 F9, each
            // with its menu item. Any other code leaves Escape as the substitute and no item to
            // switch off.
            switch (KeypadKeyDown(key)) {
            case 113: substitute = Qt::Key_F2, item = mnuApprove; break;
            case 122: substitute = Qt::Key_F11, item = mnuApproveFiscal; break;
            case 120: substitute = Qt::Key_F9, item = mnuDiscountCard; break;
            default: break;
            }
            // A key sent from code passes the shortcuts first; the item is
            // switched off meanwhile.
            const bool enabled = item && item->isEnabled();
            if (item) item->setEnabled(false);
            QKeyEvent passed(QEvent::KeyPress, substitute, Qt::NoModifier);
            // sendEvent returns only after the control has handled the key, so a local event
            // object is enough and the item can be switched back right after it.
            QCoreApplication::sendEvent(target, &passed);
            // The earlier state is restored, not simply true, so an item that was disabled before
            // stays disabled.
            if (item) item->setEnabled(enabled);
        } else if (!event->isAutoRepeat()) {
            // A held key may produce repeated releases; these are skipped, so a long press still
            // posts once, at the real release.
            core::TrapVoid(QStringLiteral("Form1: Form_KeyUp"), [&] {
                switch (KeypadKeyUp(key)) {
                case KeypadAction::Approve: btnApprove_Click(); break;
                case KeypadAction::ApproveFiscal: btnApproveFiscal_Click(); break;
                case KeypadAction::DiscountCard: mnuDiscountCard_Click(); break;
                case KeypadAction::None: break;
                }
            });
        }
        // Press, release and repeats are all used up, so the control never receives the original
        // keypad key beside its substitute.
        return true;
    }
    // Applies to the grid and to an editor inside it. The focus moves to the button, but the
    // method still returns false, so this key press itself goes on to the control it was sent to.
    if (event->type() == QEvent::KeyPress && (target == perech || perech->isAncestorOf(target)) &&
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        core::TrapVoid(QStringLiteral("Form1: perech_KeyDown"), [&] { btnApprove->setFocus(); });
    return false;
}

// OpenCashDesks gets the window as a callback and decides itself whether to open it.
void Form1::Kassa_Click() {
    OpenCashDesks([this] {
        cashdesk::MoneyMovingGrid desks(this);
        platform::widgets::runModal(desks);
    });
}

void Form1::mnuGINs_Click() {
    core::TrapVoid(QStringLiteral("Form1: mnuGINs_Click"), [&] {
        cashdesk::frmSales sales(this);
        platform::widgets::runModal(sales);
    });
}

void Form1::printCopyChk_Click() {
    core::TrapVoid(QStringLiteral("Form1: printCopyChk_Click"), [&] {
        // A missing driver and one that reports no connection both lead to the same message; the
        // null test must stand first.
        if (FiscalPrinter && FiscalPrinter->FpConnected() != 0) {
            QString answer;
            FiscalPrinter->FpCommand(QStringLiteral("CopyChk"), 0, QString(), answer);
        } else {
            ShowNoFiscalConnection();
        }
    });
}

void Form1::Settings_Click() { core::TrapVoid(QStringLiteral("Form1: Settings_Click"), [] { core::OpenSettings(); }); }

void Form1::Keyboard_Click() { config::ShowKeyboardWindow(this); }

void Form1::Contents_Click() { core::ShowHelp(); }

void Form1::About_Click() { config::ShowAbout(this); }

// Goes through close(), so the questions and steps in closeEvent run here too, with the program's
// own reason.
void Form1::mnuQuit_Click() { closeFor(CloseByProgram); }

// close() calls closeEvent before it returns, which is how the reason gets there. The reset
// afterwards clears a reason that no close event has used, so it cannot be taken for the next
// closing.
void Form1::closeFor(int reason) {
    closeReason_ = reason;
    close();
    closeReason_.reset();
}

void Form1::closeEvent(QCloseEvent* event) {
    // A close that did not come through closeFor, such as the title bar's button, has no stored
    // reason and counts as the user's.
    const int reason = closeReason_.value_or(CloseByUser);
    closeReason_.reset();
    // The question whether the check has lines is passed as a function, so the count is taken when
    // Form_QueryUnload asks. A refusal ignores the event and the window stays open with nothing
    // unloaded.
    if (!closing_.Form_QueryUnload(reason, [this] { return checkGrid_->recordCount() > 0; })) {
        event->ignore();
        return;
    }
    closing_.Form_Unload(reason, FiscalPrinter.get());
    // Tells Form_Terminate that the steps are done, so a signal arriving after this goes straight
    // to the end of the process.
    closed_ = true;
    event->accept();
}

// The signal is read inside whatever event loop runs: the main one, or the
// one of a box or modal window over the start, a posting, a cash movement or
// a Z report. The process ends here, inside that loop, so what the box was
// asked for never goes on after the journal's end line; a posting cut short
// is left to the posting record, as after a crash.
void Form1::Form_Terminate() {
    if (!closed_) {
        // Set before the steps run: if a second signal is handled during Form_Unload, it does not
        // start them again.
        closed_ = true;
        // Static, because setDialogs receives its address and the object must stay valid until the
        // process is gone. It is put in place before Form_Unload, so boxes raised by the closing
        // steps are answered too.
        static CancellingDialogs cancelling;
        platform::ui::setDialogs(&cancelling);
        closing_.Form_Unload(CloseByTaskManager, FiscalPrinter.get());
    }
    platform::ui::End(0);
}

// ---- end of start, menu and closing ----

}  // namespace cashier
