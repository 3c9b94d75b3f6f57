/*
 * Derives the tile grid's units, spacers and page counts from the grid sizes and the number of
 * items. CalcTileGrid works downwards: the width gives the column unit, that gives the row unit,
 * and the height then gives the rows per page. columnWidths and rowHeights only read the results,
 * so they need a layout first.
 */
#include "restaurant/tilegeometry.h"

#include "platform/text/rounding.h"
#include "platform/ui/twips.h"

namespace restaurant {

namespace {

qint32 whole(double x) { return static_cast<qint32>(platform::text::toWhole(x)); }

qint32 ceilingDiv(qint32 a, qint32 b) { return a <= 0 ? 0 : (a + b - 1) / b; }

}  // namespace

std::vector<int> TileGeometry::columnWidths() const {
    std::vector<int> w;
    w.reserve(static_cast<size_t>(gridColumns()));
    for (int c = 0; c < TilesInRow; ++c) {
        w.push_back(SpacerWidth);
        w.push_back(3 * UnitWidth);
        w.push_back(6 * UnitWidth);
    }
    if (!w.empty()) w[0] = 0;
    return w;
}

std::vector<int> TileGeometry::rowHeights() const {
    std::vector<int> h;
    h.reserve(static_cast<size_t>(gridRows()));
    for (int r = 0; r < TileRows; ++r) {
        h.push_back(SpacerHeight);
        h.push_back(3 * UnitHeight);
        h.push_back(3 * UnitHeight);
        h.push_back(2 * UnitHeight);
    }
    if (!h.empty()) h[0] = 0;
    return h;
}

qint32 pathUnitWidth(int pathWidth) { return whole(pathWidth / 9.0); }

void CalcTileGrid(TileGeometry& g, const GridSizes& sizes) {
    g.PathUnitWidth = pathUnitWidth(sizes.pathWidth);
    g.TileRows = ceilingDiv(g.TileCount, g.TilesInRow);
    // The first column's spacer has no width, so five tiles of 9 units and four spacers of 1 make
    // 10 * 5 - 1 = 49 units.
    g.UnitWidth = whole(sizes.tileWidth / double(10 * g.TilesInRow - 1));
    g.SpacerWidth = g.UnitWidth;
    g.UnitHeight = whole(g.UnitWidth * 0.73);
    g.SpacerHeight = g.UnitHeight;
    const qint32 rowPitch = 8 * g.UnitHeight + g.SpacerHeight;
    g.PageRows = rowPitch > 0 ? whole(sizes.tileHeight / double(rowPitch)) : 0;
    // At least 1, since the next line divides by it.
    if (g.PageRows < 1) g.PageRows = 1;
    g.PageCount = ceilingDiv(g.TileRows, g.PageRows);
    // 12 items make 3 rows; at 2 rows a page that is 2 pages, so TileCount becomes 2 * 2 * 5 = 20.
    g.TileCount = g.PageCount * g.PageRows * g.TilesInRow;
    g.TileRows = g.TileCount / g.TilesInRow;
    if (g.PageRows > 1) {
        const int border = platform::ui::pixelsToTwips(g.TileBorder);
        const double left = sizes.tileHeight - 2 * border - 8.0 * g.UnitHeight * g.PageRows;
        g.SpacerHeight = whole(left / (g.PageRows - 1));
        if (g.SpacerHeight < 0) g.SpacerHeight = 0;
    }
}

}  // namespace restaurant
