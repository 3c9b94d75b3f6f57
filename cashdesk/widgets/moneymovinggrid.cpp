/*
 * Lists the trading points with their balances and sends the user's actions on to CashDesks, the
 * checks window and the reports window. Admission is tested on both ways of opening, exec and a
 * plain show, and refused before anything appears. Each model reset makes the first row current
 * again, and the current row decides whether the fiscal buttons work and which point a cash
 * movement is for. Closing goes through reject, where CashDesks may keep the window open.
 */
#include "cashdesk/widgets/moneymovinggrid.h"

#include "cashdesk/widgets/frmsales.h"
#include "cashdesk/widgets/frmzx.h"
#include "core/errortrap.h"
#include "core/frontstate.h"
#include "core/users.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/qtdialogs.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace cashdesk {

namespace ui = platform::ui;

namespace {

// The place is relative to the parent, so buttons inside a frame are positioned from the frame's
// corner. The parent owns the button and deletes it.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, QRect place) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(place);
    return b;
}

QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, QRect place) {
    auto* f = new QGroupBox(caption, parent);
    f->setObjectName(QLatin1String(name));
    f->setGeometry(place);
    return f;
}

}  // namespace

MoneyMovingGrid::MoneyMovingGrid(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MoneyMovingGrid"));
    setWindowTitle(QStringLiteral("Кассы - движение средств"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(900, 400);

    KassaGrid = new QTableView(this);
    KassaGrid->setObjectName(QStringLiteral("KassaGrid"));
    KassaGrid->setGeometry(8, 8, 884, 220);
    KassaGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    KassaGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    KassaGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    KassaGrid->verticalHeader()->hide();
    KassaGrid->setModel(&desks_.grid());
    KassaGrid->setColumnHidden(KassaColumn::Point, true);
    KassaGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    KassaGrid->horizontalHeader()->setStretchLastSection(true);

    Frame1 = frame(this, "Frame1", QStringLiteral("Фискальная касса"), QRect(8, 236, 368, 64));
    Command3 = button(Frame1, "Command3", QStringLiteral("Внос сре&дств"), QRect(8, 24, 170, 30));
    Command4 = button(Frame1, "Command4", QStringLiteral("Вынос средс&тв"), QRect(190, 24, 170, 30));
    Frame2 = frame(this, "Frame2", QStringLiteral("Нефискальная касса"), QRect(384, 236, 368, 64));
    Command5 = button(Frame2, "Command5", QStringLiteral("&Внос средств"), QRect(8, 24, 170, 30));
    Command6 = button(Frame2, "Command6", QStringLiteral("Вын&ос средств"), QRect(190, 24, 170, 30));
    Command1 = button(this, "Command1", QStringLiteral("Просмотр и печать &чеков за смену"), QRect(8, 312, 290, 34));
    Command2 = button(this, "Command2", QStringLiteral("&Печать отчетов (X, Z)"), QRect(306, 312, 250, 34));
    cmdQuit = button(this, "cmdQuit", QStringLiteral("В&ыход"), QRect(760, 356, 132, 34));
    // Without this, Enter in the dialog could press a button, and four of these move cash.
    for (QPushButton* b : {Command3, Command4, Command5, Command6, Command1, Command2, cmdQuit}) b->setAutoDefault(false);

    connect(Command3, &QPushButton::clicked, this, [this] { cashButton(CashButton::Command3); });
    connect(Command4, &QPushButton::clicked, this, [this] { cashButton(CashButton::Command4); });
    connect(Command5, &QPushButton::clicked, this, [this] { cashButton(CashButton::Command5); });
    connect(Command6, &QPushButton::clicked, this, [this] { cashButton(CashButton::Command6); });
    connect(Command1, &QPushButton::clicked, this, &MoneyMovingGrid::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &MoneyMovingGrid::Command2_Click);
    connect(cmdQuit, &QPushButton::clicked, this, &MoneyMovingGrid::cmdQuit_Click);
    // Every re-read shows the first row current.
    connect(&desks_.grid(), &QAbstractItemModel::modelReset, this, &MoneyMovingGrid::firstRowCurrent);

    desks_.Form_Load();
    firstRowCurrent();
}

MoneyMovingGrid::~MoneyMovingGrid() {
    // The grid's model is a member, gone before the window's children.
    KassaGrid->setModel(nullptr);
}

// Tells the user of a refusal itself, so callers just stop and show nothing more.
bool MoneyMovingGrid::admitted() const {
    if (core::GetAllowKassa(core::form1State().UserNumber)) return true;
    ui::msgBox(QStringLiteral("У Вас отсутствует право доступа к итогам по кассе. Данное право пользователю (кассиру) "
                              "устанавливает администратор учетной системы."),
               ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Ограничение доступа"));
    return false;
}

int MoneyMovingGrid::exec() {
    if (!admitted()) return QDialog::Rejected;
    // QDialog::exec shows the window through setVisible. The flag tells setVisible that the right
    // was already tested, so the test is not made twice.
    inExec_ = true;
    const int r = QDialog::exec();
    inExec_ = false;
    return r;
}

void MoneyMovingGrid::setVisible(bool visible) {
    // The right is tested just when a hidden window is about to appear outside exec. Hiding, or
    // showing a window already visible, passes straight through.
    if (visible && !isVisible() && !inExec_ && !admitted()) return;
    QDialog::setVisible(visible);
}

int MoneyMovingGrid::currentRow() const {
    const QModelIndex i = KassaGrid->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Runs after each reset, so the connection is unique: without that, every re-read would add one
// more call of KassaGrid_RowColChange per row change. The direct call at the end covers an empty
// grid and the first run, where the row is set before the connection exists.
void MoneyMovingGrid::firstRowCurrent() {
    if (desks_.rowCount() > 0) KassaGrid->setCurrentIndex(desks_.grid().index(0, 0));
    if (KassaGrid->selectionModel())
        connect(KassaGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &MoneyMovingGrid::KassaGrid_RowColChange, Qt::UniqueConnection);
    KassaGrid_RowColChange();
}

// Only the fiscal pair depends on the row; the buttons of the non-fiscal desk are left as they
// are. With no current row the test is asked about row -1.
void MoneyMovingGrid::KassaGrid_RowColChange() {
    const bool fiscal = desks_.fiscalButtonsEnabled(currentRow());
    Command3->setEnabled(fiscal);
    Command4->setEnabled(fiscal);
}

void MoneyMovingGrid::cashButton(CashButton b) {
    const int row = currentRow();
    // With an empty grid there is no point to move cash for, so the click does nothing.
    if (row < 0) return;
    desks_.cashMovement(b, row);
}

void MoneyMovingGrid::Command1_Click() {
    core::TrapShowOnly([&] {
        frmSales sales(this);
        platform::widgets::runModal(sales);
    });
}

void MoneyMovingGrid::Command2_Click() {
    core::TrapShowOnly([&] {
        {
            // The inner block destroys the reports window before the desks are read again.
            frmZX zx(this);
            platform::widgets::runModal(zx);
        }
        // The Z report has closed the shift with the desks at 0: show it.
        if (ZReportPrinted()) desks_.reread();
    });
}

void MoneyMovingGrid::cmdQuit_Click() { reject(); }

void MoneyMovingGrid::reject() {
    // When Form_Unload returns false the window stays open, whichever way the user tried to close
    // it.
    if (desks_.Form_Unload()) QDialog::reject();
}

}  // namespace cashdesk
