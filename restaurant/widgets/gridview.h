#pragma once
// A grid of the touch front end: an item view over a GridModel that takes
// the model's merged ranges, sizes, borders and stretched pictures. A
// missing picture leaves its cell without one.
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QTableView>

namespace restaurant {

class GridModel;

// The largest font up to `points` in which `text` fits `width` pixels
// (words kept whole when `wordWise`), at least 6 points.
QFont fittedFont(QFont font, double points, const QString& text, int width, bool wordWise = false);
// The face a cell's text is drawn in: words kept whole within the width, and
// the wrapped lines within the height (a two-line tile name shows whole),
// down to 6 points.
QFont fittedCellFont(const QFont& font, const QString& text, const QRect& r, Qt::Alignment align);

class GridView : public QTableView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);

    void setGridModel(GridModel* model);
    GridModel* gridModel() const { return model_; }
    // Applies the model's spans, sizes and scroll position.
    void applyLayout();
    // The picture for a relative name, cached; null when there is none.
    QPixmap picture(const QString& relative);

Q_SIGNALS:
    void cellTouched(int row, int column);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GridModel* model_ = nullptr;
    QHash<QString, QPixmap> pictures_;
};

}  // namespace restaurant
