/*
 * Shows a GridModel as a touch surface and shrinks text until it fits its cell. setGridModel ties
 * the view to a model, and each model reset runs applyLayout, which copies spans, sizes and scroll
 * position into the table. The delegate paints the cells, taking pixmaps from the view's cache,
 * and paintEvent then lays the model's borders over them. Touches leave as cellTouched with a row
 * and column.
 */
#include "restaurant/widgets/gridview.h"

#include "platform/ui/twips.h"
#include "restaurant/cellgrid.h"
#include "restaurant/colours.h"
#include "restaurant/pictures.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace restaurant {

using platform::ui::twipsToPixels;

namespace {

// Background, the stretched picture, then the text.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(GridView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        p->save();
        const QVariant back = index.data(Qt::BackgroundRole);
        if (back.isValid()) p->fillRect(opt.rect, back.value<QColor>());
        const QVariant pic = index.data(GridModel::PictureRole);
        if (pic.isValid()) {
            const QPixmap px = view_->picture(pic.toString());
            if (!px.isNull()) p->drawPixmap(opt.rect, px);
        }
        QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            const QVariant fore = index.data(Qt::ForegroundRole);
            p->setPen(fore.isValid() ? fore.value<QColor>() : opt.palette.color(QPalette::Text));
            // Fitting and drawing share this rectangle and alignment; if they differed, the lines
            // could wrap otherwise than measured.
            const QRect r = opt.rect.adjusted(2, 0, -2, 0);
            auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
            // Leading blanks push a label right; in a face with wider blanks they give way.
            if (text.startsWith(u' ') && QFontMetrics(opt.font).horizontalAdvance(text) > r.width()) {
                text = text.trimmed();
                align = (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight;
            }
            p->setFont(fittedCellFont(opt.font, text, r, align));
            p->drawText(r, int(align) | Qt::TextWordWrap, text);
        }
        p->restore();
    }

private:
    GridView* view_;
};

}  // namespace

QFont fittedFont(QFont font, double points, const QString& text, int width, bool wordWise) {
    const QStringList parts = wordWise ? text.split(u' ', Qt::SkipEmptyParts) : QStringList{text};
    // Holds the font by reference and builds new metrics per call, so the loop below measures the
    // size just set: 12, then 11.25, 10.5 and on. Word-wise, the widest single word decides, since
    // the text may break at blanks.
    auto widest = [&] {
        int w = 0;
        const QFontMetrics m(font);
        for (const QString& part : parts) w = std::max(w, m.horizontalAdvance(part));
        return w;
    };
    font.setPointSizeF(points);
    while (points > 6 && widest() > width) {
        points -= 0.75;
        font.setPointSizeF(points);
    }
    return font;
}

QFont fittedCellFont(const QFont& font, const QString& text, const QRect& r, Qt::Alignment align) {
    // Width comes first: word wrap does not split a long word, so each word has to fit a line
    // before the height is measured. The loop below only shrinks further.
    QFont f = fittedFont(font, font.pointSizeF(), text, r.width(), true);
    double points = f.pointSizeF();
    while (points > 6 && QFontMetrics(f).boundingRect(r, int(align) | Qt::TextWordWrap, text).height() > r.height()) {
        points -= 0.75;
        f.setPointSizeF(points);
    }
    return f;
}

GridView::GridView(QWidget* parent) : QTableView(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);  // keys go to the window
    setShowGrid(false);
    setWordWrap(true);
    // Per-item scrolling makes the scroll bar values row and column numbers, which applyLayout
    // relies on when it sets topRow() and leftColumn().
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setItemDelegate(new CellDelegate(this));
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& i) { Q_EMIT cellTouched(i.row(), i.column()); });
}

void GridView::setGridModel(GridModel* model) {
    model_ = model;
    setModel(model);
    // Connected after setModel, whose own reset connections therefore run first: the headers know
    // the new row and column counts before applyLayout sizes them. The direct call covers a model
    // that is already filled.
    connect(model, &QAbstractItemModel::modelReset, this, &GridView::applyLayout);
    applyLayout();
}

void GridView::applyLayout() {
    if (!model_) return;
    clearSpans();
    for (const GridModel::Span& s : model_->spans()) setSpan(s.row, s.column, s.rows, s.columns);
    const int rows = model_->rowCount();
    const int columns = model_->columnCount();
    for (int r = 0; r < rows; ++r) setRowHeight(r, twipsToPixels(model_->rowHeight(r)));
    std::vector<int> widths;
    for (int c = 0; c < columns; ++c) widths.push_back(model_->columnWidth(c));
    const std::vector<int> px = platform::ui::twipsToPixelSpans(widths);
    for (int c = 0; c < columns; ++c) setColumnWidth(c, px[static_cast<size_t>(c)]);
    setVerticalScrollBarPolicy(model_->verticalScrollBar() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // With 12 rows a topRow of 15 becomes 11; an empty model has no last row and skips the call.
    if (rows > 0) verticalScrollBar()->setValue(std::min(model_->topRow(), rows - 1));
    if (columns > 0) horizontalScrollBar()->setValue(std::min(model_->leftColumn(), columns - 1));
    viewport()->update();
}

QPixmap GridView::picture(const QString& relative) {
    auto it = pictures_.find(relative);
    if (it == pictures_.end()) {
        const QString file = findPicture(relative);
        // A failed search is stored too, as a null pixmap, so repainting does not look for the
        // file again. Entries stay as long as the view does.
        it = pictures_.insert(relative, file.isEmpty() ? QPixmap() : QPixmap(file));
    }
    return *it;
}

void GridView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (!model_) return;
    QPainter p(viewport());
    for (const GridModel::Border& b : model_->borders()) {
        const QRect first = visualRect(model_->index(b.range.row, b.range.column));
        // A range may run past the last row: from row 3 over 5 rows in a 6-row model, the end is
        // row 5, not 7.
        const int lastRow = std::min(b.range.row + b.range.rows - 1, model_->rowCount() - 1);
        const QRect last = visualRect(model_->index(lastRow, b.range.column + b.range.columns - 1));
        const QRect r = first.united(last);
        if (r.isEmpty()) continue;
        const int w = b.pixels;
        const QColor c = qColor(b.colour);
        p.fillRect(QRect(r.left(), r.top(), r.width(), w), c);
        // bottom() is the last pixel row inside, hence the + 1: top 10, height 20 and w 2 give
        // bottom 29 and a band on 28 and 29. The right edge works alike.
        p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), c);
        p.fillRect(QRect(r.left(), r.top(), w, r.height()), c);
        p.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), c);
    }
}

}  // namespace restaurant
