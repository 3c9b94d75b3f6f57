#include "platform/widgets/controls.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace platform::ui {

WrapButton::WrapButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

// The font to paint `caption` in `box` with: a caption that nearly fits on one
// line is shrunk a little to stay on it; a wrapped one is shrunk only as far as
// no word is cut and no line falls out of the button.
static QFont fittingFont(QFont font, const QRect& box, const QString& caption) {
    const double points = font.pointSizeF();
    auto fits = [&](const QFont& f, int flags) {
        const QRect need = QFontMetrics(f).boundingRect(box, Qt::AlignCenter | flags, caption);
        return need.width() <= box.width() && need.height() <= box.height();
    };
    for (double scale = 1.0; scale >= 0.9; scale -= 0.02) {
        QFont f = font;
        f.setPointSizeF(points * scale);
        if (fits(f, 0)) return f;
    }
    for (double scale = 1.0; scale > 0.7; scale -= 0.05) {
        font.setPointSizeF(points * scale);
        if (fits(font, Qt::TextWordWrap)) break;
    }
    return font;
}

void WrapButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    // Narrow margins, as the captions were laid out for them.
    const QRect textRect = rect().adjusted(3, 3, -3, -3);
    p.setFont(fittingFont(font(), textRect, caption));
    p.drawItemText(textRect, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), caption,
                   QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &opt, this);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// Paints each column's footer under its column, following scrolling and resizing.
class DataGridFooter : public QWidget {
public:
    explicit DataGridFooter(DataGrid* grid) : QWidget(grid), grid_(grid) { setAutoFillBackground(true); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QHeaderView* header = grid_->horizontalHeader();
        const int shift = grid_->viewport()->x() - x();
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::WindowText));
        for (const auto& [column, text] : grid_->footers_) {
            if (column >= header->count() || header->isSectionHidden(column)) continue;
            const QRect cell(shift + header->sectionViewportPosition(column), 1, header->sectionSize(column),
                             height() - 1);
            p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }

private:
    DataGrid* grid_;
};

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), footer_(new DataGridFooter(this)) {
    footer_->hide();
    auto repaintFooter = [this] { footer_->update(); };
    connect(horizontalHeader(), &QHeaderView::sectionResized, footer_, repaintFooter);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, footer_, repaintFooter);
}

void DataGrid::setColumnFooter(int column, const QString& text) {
    footers_[column] = text;
    footer_->update();
}

QString DataGrid::columnFooter(int column) const {
    const auto it = footers_.find(column);
    return it == footers_.end() ? QString() : it->second;
}

void DataGrid::setColumnFootersVisible(bool visible) {
    footersVisible_ = visible;
    footer_->setVisible(visible);
    updateGeometries();
}

int DataGrid::footerHeight() const { return footersVisible_ ? fontMetrics().height() + 6 : 0; }

// The table view lays out its viewport without room below the rows: take the
// footer's strip from the viewport and redo what depends on its height.
void DataGrid::updateGeometries() {
    if (inGeometries_) return;
    inGeometries_ = true;
    QTableView::updateGeometries();
    if (footersVisible_) {
        QMargins margins = viewportMargins();
        margins.setBottom(footerHeight());
        setViewportMargins(margins);
        const QRect vg = viewport()->geometry();
        QHeaderView* rows = verticalHeader();
        rows->setGeometry(rows->x(), vg.top(), rows->width(), vg.height());
        fitVerticalRange();
        footer_->setGeometry(frameWidth(), vg.bottom() + 1, vg.right() + 1 - frameWidth(), footerHeight());
        footer_->update();
    }
    inGeometries_ = false;
}

void DataGrid::fitVerticalRange() {
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    const int height = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    if (verticalScrollMode() == ScrollPerPixel) {
        bar->setRange(0, qMax(0, verticalHeader()->length() - height));
        bar->setPageStep(height);
        return;
    }
    // Per item: the last page is the rows that fit from the bottom.
    int fit = 0;
    for (int r = rows - 1, used = 0; r >= 0; --r, ++fit) {
        if (isRowHidden(r)) continue;
        used += rowHeight(r);
        if (used > height) break;
    }
    bar->setRange(0, qMax(0, rows - fit));
    bar->setPageStep(qMax(1, fit));
}

void DataGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dx) footer_->update();
}

FrameLine::FrameLine(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    color_ = palette().color(QPalette::WindowText);
}

void FrameLine::setLine(const QLine& line) {
    line_ = line;
    const QRect box(QPoint(qMin(line.x1(), line.x2()), qMin(line.y1(), line.y2())),
                    QPoint(qMax(line.x1(), line.x2()), qMax(line.y1(), line.y2())));
    // A horizontal or vertical line grows by its width downwards or rightwards.
    setGeometry(box.adjusted(0, 0, line.dx() == 0 ? width_ - 1 : 0, line.dy() == 0 ? width_ - 1 : 0));
    update();
}

void FrameLine::setColor(const QColor& color) {
    color_ = color;
    update();
}

void FrameLine::setLineWidth(int width) {
    width_ = qMax(1, width);
    setLine(line_);
}

void FrameLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (line_.dx() == 0 || line_.dy() == 0) {
        p.fillRect(rect(), color_);
        return;
    }
    p.setPen(QPen(color_, width_));
    p.drawLine(line_.translated(-pos()));
}

}  // namespace platform::ui
