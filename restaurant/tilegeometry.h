#pragma once
// The tile grid's geometry, in twips: five tiles to a row, each tile column
// three grid columns (spacer, narrow, wide) and each tile row four grid rows
// (spacer, two picture rows, name row), pages of whole tile rows.
#include <QtGlobal>
#include <vector>

namespace restaurant {

// The sizes the geometry is computed from, in twips.
struct GridSizes {
    int tileWidth = 0;
    int tileHeight = 0;
    int pathWidth = 0;
};

// The touch front end's tile-grid variables.
struct TileGeometry {
    qint32 TilesInRow = 5;
    qint32 TileCount = 6;  // before a layout the items to show, after it the capacity of all pages
    qint32 TileRows = 0;
    qint32 PageRows = 0;
    qint32 PageCount = 0;
    qint32 PathUnitWidth = 0;
    qint32 UnitWidth = 0;
    qint32 UnitHeight = 0;
    qint32 SpacerWidth = 0;
    qint32 SpacerHeight = 0;
    qint16 TileBorder = 3;  // pixels

    int gridColumns() const { return 3 * TilesInRow; }
    int gridRows() const { return 4 * TileRows; }
    int tilesPerPage() const { return PageRows * TilesInRow; }
    int pageGridRows() const { return 4 * PageRows; }
    int tileWidth() const { return 9 * UnitWidth; }
    int tileHeight() const { return 8 * UnitHeight; }

    // Widths of the grid's columns and heights of its rows; grid column 0
    // and grid row 0 are 0 wide and high.
    std::vector<int> columnWidths() const;
    std::vector<int> rowHeights() const;
};

// The path grid's unit: nine of them fill its width.
qint32 pathUnitWidth(int pathWidth);

// Computes the geometry from the grids' sizes and TileCount, which then holds
// the capacity of all pages. A page always holds at least one tile row; with
// one row a page no spacer stands between rows of a page, so the spacer keeps
// the unit height; a spacer never gets a negative height.
void CalcTileGrid(TileGeometry& g, const GridSizes& sizes);

}  // namespace restaurant
