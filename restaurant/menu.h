#pragma once
// The tile menu with its data: the categories and goods read from the back
// office, the tile grid's page as an item model, the category path as a
// grid, and what touches on them do to the open order.
#include "restaurant/categorypath.h"
#include "restaurant/cellgrid.h"
#include "restaurant/tilemenu.h"

#include <QString>

namespace restaurant {

class Restouran;

// The page of the tile grid in view, grid row firstVisibleRow() first.
class TileGridModel : public GridModel {
    Q_OBJECT
public:
    explicit TileGridModel(const TileMenu& menu, QObject* parent = nullptr);

    // The grid row of a row of the model.
    int gridRow(int row) const;
    void publish();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    std::vector<Span> spans() const override;
    std::vector<Border> borders() const override;
    int rowHeight(int row) const override;
    int columnWidth(int column) const override;

private:
    const TileMenu& menu_;
};

enum class ShowKatResult { Shown, Empty, Failed };

// What a touch leaves for the window to do.
enum class MenuRequest { None, OpenKassa, FiscalPayment };

class Menu {
public:
    explicit Menu(Restouran& order);

    TileMenu tiles;
    CategoryPath path;
    TileGridModel tileGrid;  // VSFlexGrid1, the page in view
    CellGrid pathGrid;       // VSFlexGrid: names and arrows in row 0, numbers in row 1
    int pathHeight = 690;    // twips: row 0 is as high as the grid

    // Reads the category's sub-categories and goods and shows them from the
    // first page; a failed read is shown and is not an empty category.
    ShowKatResult ShowKat(qint32 kat);
    // The layout: the geometry from the grids' sizes, then the order list.
    void CalcTileGrid(const GridSizes& sizes);
    void GoToPage(qint16 mode);
    void LayoutPath();
    // The page labels Lbl(0) and Lbl(1).
    QString pageText() const { return QString::number(tiles.pageShown()); }
    QString pageCountText() const { return QString::number(tiles.geometry().PageCount); }

    // Touches on the tile grid's model cell and on the path's column.
    MenuRequest tileTouched(int row, int column, const QString& personsText);
    void pathTouched(int column);

    static QString GetKatName(qint32 kat);

private:
    void refreshPath();
    Restouran& order_;
};

}  // namespace restaurant
