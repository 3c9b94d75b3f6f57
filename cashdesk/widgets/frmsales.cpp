/*
 * Shows the checks held by ShiftChecks as an expandable tree and moves one shared lines grid under
 * whichever check is open. SalesTree keeps no rows of its own: it reads the checks grid and adds
 * one empty child row per check as a place for the lines. Expanding a row collapses the previous
 * one, loads the lines, sizes the child row and puts the grid there; collapsing takes the grid
 * back. openRow_ and openChild_ record where the grid is, and it has to leave the holder widget
 * before the view deletes that holder.
 */
#include "cashdesk/widgets/frmsales.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace cashdesk {

// The checks as top rows of a tree, each with one child row that holds the
// lines grid while the row is open.
class SalesTree : public QAbstractItemModel {
public:
    // The tree is reset together with the checks grid, because its row count and data come
    // straight from there; otherwise the view would keep indexes of rows that are gone.
    explicit SalesTree(RecordsetGrid& checks, QObject* parent) : QAbstractItemModel(parent), checks_(checks) {
        connect(&checks_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(&checks_, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    }
    // The check at row 2 has id 0 and its child id 3, from which parent() gets row 2 back. Without
    // the + 1 the child of row 0 would pass for a top row.
    static constexpr quintptr Top = 0;  // internal id of a top row; a child carries its parent's row + 1

    int childHeight = 0;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (!parent.isValid()) return createIndex(row, column, Top);
        if (parent.internalId() == Top && row == 0) return createIndex(0, column, quintptr(parent.row() + 1));
        return {};
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid() || child.internalId() == Top) return {};
        return createIndex(int(child.internalId() - 1), 0, Top);
    }
    int rowCount(const QModelIndex& parent) const override {
        if (!parent.isValid()) return checks_.rowCount();
        // The child hangs from column 0, the column that parent() returns.
        return parent.internalId() == Top && parent.column() == 0 ? 1 : 0;
    }
    int columnCount(const QModelIndex&) const override { return checks_.columnCount(); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (index.internalId() != Top) {
            // The child row has no text; its height is the one SalesList_BeforeOpen worked out for
            // the lines.
            if (role == Qt::SizeHintRole) return QSize(0, childHeight);
            return {};
        }
        return checks_.data(checks_.index(index.row(), index.column()), role);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        return checks_.headerData(section, o, role);
    }

private:
    RecordsetGrid& checks_;
};

frmSales::frmSales(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSales"));
    setWindowTitle(QStringLiteral("Список кассовых чеков за текущую смену"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(760, 460);

    tree_ = new SalesTree(checks_.SalesList(), this);
    SalesList = new QTreeView(this);
    SalesList->setObjectName(QStringLiteral("SalesList"));
    SalesList->setGeometry(8, 8, 744, 396);
    SalesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SalesList->setSelectionBehavior(QAbstractItemView::SelectRows);
    SalesList->setUniformRowHeights(false);
    SalesList->setModel(tree_);
    SalesList->setColumnHidden(SalesColumn::Buyer, true);
    SalesList->setColumnWidth(SalesColumn::Number, 130);
    SalesList->setColumnWidth(SalesColumn::BuyerName, 200);

    TovarList = new QTableView(this);
    TovarList->setObjectName(QStringLiteral("TovarList"));
    TovarList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TovarList->verticalHeader()->hide();
    TovarList->setModel(&checks_.TovarList());
    TovarList->setColumnHidden(TovarColumn::Point, true);
    TovarList->setColumnWidth(TovarColumn::Barcode, 120);
    TovarList->setColumnWidth(TovarColumn::Name, 180);
    TovarList->hide();

    cmdPrint = new QPushButton(QStringLiteral("&Печать"), this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setGeometry(480, 416, 132, 34);
    cmdCancel = new QPushButton(QStringLiteral("В&ыход"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(620, 416, 132, 34);
    for (QPushButton* b : {cmdPrint, cmdCancel}) b->setAutoDefault(false);
    connect(cmdPrint, &QPushButton::clicked, this, &frmSales::cmdPrint_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSales::cmdCancel_Click);
    connect(SalesList, &QTreeView::expanded, this, &frmSales::SalesList_BeforeOpen);
    connect(SalesList, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (i.row() == openRow_) detachLines();
    });

    checks_.Form_Load();
    // setModel creates the selection model, so this connection has to come after it. The direct
    // call of currentChanged below sets the print button even when there are no checks and no row
    // becomes current.
    connect(SalesList->selectionModel(), &QItemSelectionModel::currentChanged, this, &frmSales::currentChanged);
    if (checks_.SalesList().rowCount() > 0) SalesList->setCurrentIndex(tree_->index(0, 0, {}));
    currentChanged();
}

frmSales::~frmSales() {
    // The models live in members that go before the window's children.
    detachLines();
    SalesList->setModel(nullptr);
    TovarList->setModel(nullptr);
}

// A current index on the lines row counts as its check, so printing works from there too; -1 means
// no current row.
int frmSales::currentRow() const {
    QModelIndex i = SalesList->currentIndex();
    if (i.isValid() && i.internalId() != SalesTree::Top) i = i.parent();
    return i.isValid() ? i.row() : -1;
}

void frmSales::openRow(int row) { SalesList->expand(tree_->index(row, 0, {})); }

void frmSales::SalesList_BeforeOpen(const QModelIndex& index) {
    // The collapse runs detachLines through the collapsed signal, which compares with the old
    // openRow_ and then sets it to -1. The new row must therefore be stored after it, or the grid
    // would not be taken back.
    if (openRow_ >= 0 && openRow_ != index.row()) SalesList->collapse(tree_->index(openRow_, 0, {}));
    openRow_ = index.row();
    checks_.SalesList_BeforeOpen(index.row());
    const int rows = checks_.TovarList().rowCount();
    // Header, lines and both frame edges: with a header of 24, lines of 30 and a frame of 1, three
    // lines give 24 + 90 + 2 = 116. A check without lines still gets the height of one.
    tree_->childHeight = TovarList->horizontalHeader()->sizeHint().height() +
                         TovarList->verticalHeader()->defaultSectionSize() * std::max(rows, 1) +
                         2 * TovarList->frameWidth();
    const QModelIndex child = tree_->index(0, 0, index);
    SalesList->setFirstColumnSpanned(0, index, true);
    // The view owns what it shows under a row; the lines grid only visits.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TovarList);
    TovarList->show();
    SalesList->setIndexWidget(child, holder);
    openChild_ = child;
    // No model signal announces the new childHeight, so the view is made to lay out again and ask
    // for the size hint.
    SalesList->doItemsLayout();
}

// The grid goes back to the window first, since setIndexWidget with null deletes the holder and
// whatever is still inside it. With no row open the call changes nothing that matters, so the
// destructor can make it at any time.
void frmSales::detachLines() {
    TovarList->hide();
    TovarList->setParent(this);
    if (openChild_.isValid()) SalesList->setIndexWidget(openChild_, nullptr);
    openChild_ = QPersistentModelIndex();
    openRow_ = -1;
}

void frmSales::currentChanged() { cmdPrint->setEnabled(checks_.canPrint(currentRow())); }

void frmSales::cmdPrint_Click() { checks_.cmdPrint_Click(currentRow()); }

void frmSales::cmdCancel_Click() { reject(); }

}  // namespace cashdesk
