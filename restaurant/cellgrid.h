#pragma once
// A grid of the touch front end as an item model: the cells' texts,
// alignment, colours, fonts and stretched pictures, the merged ranges, and
// row heights and column widths in twips. The views draw what it holds.
#include <QAbstractTableModel>
#include <QString>
#include <optional>
#include <vector>

namespace restaurant {

// What the views need beyond the cells: merged ranges, sizes, borders.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A picture file (relative to the program folder), stretched over the cell.
    static constexpr int PictureRole = Qt::UserRole + 1;

    struct Span {
        int row = 0;
        int column = 0;
        int rows = 1;
        int columns = 1;
    };
    // A frame around a range of cells, `pixels` wide on each side.
    struct Border {
        Span range;
        qint32 colour = 0;
        int pixels = 1;
    };

    using QAbstractTableModel::QAbstractTableModel;

    virtual std::vector<Span> spans() const = 0;
    virtual std::vector<Border> borders() const { return {}; }
    virtual int rowHeight(int row) const = 0;       // twips
    virtual int columnWidth(int column) const = 0;  // twips
    // The first row and column in view.
    virtual int topRow() const { return 0; }
    virtual int leftColumn() const { return 0; }
    virtual bool verticalScrollBar() const { return false; }
};

class CellGrid : public GridModel {
    Q_OBJECT
public:
    struct Cell {
        QString text;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        std::optional<qint32> background;
        std::optional<qint32> foreground;
        double points = 0;  // 0: the grid's own font size
        bool bold = false;
        QString picture;
    };

    explicit CellGrid(int rows = 0, int columns = 0, QObject* parent = nullptr);

    // Keeps the cells that still fit; new rows take the default height.
    void setRows(int rows);
    void setColumns(int columns);
    // Empties every cell and merge; the size stays.
    void clear();

    Cell& cell(int row, int column);
    const Cell* at(int row, int column) const;
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);

    void setSpan(int row, int column, int rows, int columns);
    void clearSpans() { spans_.clear(); }

    int defaultRowHeight = 240;
    void setRowHeight(int row, int twips);
    void setColumnWidth(int column, int twips);
    void setTopRow(int row) { top_ = row; }
    void setLeftColumn(int column) { left_ = column; }
    void setVerticalScrollBar(bool on) { vscroll_ = on; }

    // The views redraw after a change is published.
    void publish();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    std::vector<Span> spans() const override { return spans_; }
    int rowHeight(int row) const override;
    int columnWidth(int column) const override;
    int topRow() const override { return top_; }
    int leftColumn() const override { return left_; }
    bool verticalScrollBar() const override { return vscroll_; }

private:
    int rows_ = 0;
    int columns_ = 0;
    std::vector<Cell> cells_;
    std::vector<Span> spans_;
    std::vector<int> heights_;
    std::vector<int> widths_;
    int top_ = 0;
    int left_ = 0;
    bool vscroll_ = false;
};

// Item data for a cell as the views read it.
QVariant cellData(const CellGrid::Cell& cell, int role);

}  // namespace restaurant
