#pragma once
// The tile menu without its window: which tile stands where, the page shown
// and what a touch on the tile grid means. The window reads the categories
// and goods, hands them to ShowKat and draws tiles() (or only pageTiles())
// with geometry()'s sizes, scrolled to firstVisibleRow().
#include "restaurant/tilegeometry.h"

#include <QString>
#include <span>
#include <vector>

namespace restaurant {

// The settings tile leads to the cash desks, the fiscal tile pays the order
// fiscally; both stand on the top level only.
enum class TileKind { Category, Goods, Settings, Fiscal };

struct TileItem {
    qint32 number = 0;  // kat_number or tovar_number
    QString name;
};

struct PlacedTile {
    int position = 0;  // counted from 0, row by row over all pages
    int tileColumn = 0;
    int tileRow = 0;
    TileKind kind = TileKind::Goods;
    qint32 number = 0;
    QString name;
    qint16 shownIndex = 0;  // the position for items, 0 for the special tiles
    QString picture;        // relative to the program folder

    // The tile's cells: the number at (gridRow() + 1, gridColumn() + 1), the
    // shown index below it, the picture merged over both rows in
    // gridColumn() + 2, the name across both columns in gridRow() + 3.
    int gridRow() const { return 4 * tileRow; }
    int gridColumn() const { return 3 * tileColumn; }
    QString numberText() const;
    // The picture cell's hidden text: "Группа" or "Товар".
    QString kindText() const;
    qint32 nameColour() const;
    static qint32 numberColour();
    static qint32 indexColour();
    static qint32 kindTextColour();
    static qint32 borderColour();
};

// What a touch on the tile grid asks for.
enum class TileAction {
    None,
    OpenKassa,      // the settings tile: cashier login, then the cash desks
    FiscalPayment,  // the fiscal tile: as the fiscal pay button
    OpenCategory,   // ShowKat(number), then the path grows
    AddDish,        // AddDish(number, persons)
};

struct TileTouch {
    TileAction action = TileAction::None;
    qint32 number = 0;
};

// Names ignoring letter case (Cyrillic too); equal names keep their order.
void sortByName(std::vector<TileItem>& items);

class TileMenu {
public:
    const TileGeometry& geometry() const { return g_; }
    qint32 CurrentKat() const { return currentKat_; }
    qint16 LastTileIndex() const { return lastTileIndex_; }

    // The layout: recomputes the geometry from the grids' sizes (kept for
    // ShowKat) and TileCount, and places the tiles shown again on it.
    // The window then refreshes the order list.
    void CalcTileGrid(const GridSizes& sizes);
    // Shows kat's sub-categories and goods, sorted by name, from the first
    // page. False when it has neither: the grid then holds only the special
    // tiles (top level) or nothing, and CurrentKat and the page stay.
    bool ShowKat(qint32 kat, std::vector<TileItem> categories, std::vector<TileItem> goods);
    // 0 first, 1 previous, 2 next, 3 last page; false when the step changed nothing.
    bool GoToPage(qint16 mode);
    // The grid's top row (grid row 1 is the first page's first content row)
    // and the number the page label shows.
    int firstVisibleRow() const { return firstVisibleRow_; }
    int pageShown() const { return pageShown_; }

    // All tiles by position, and those of the page in view.
    const std::vector<PlacedTile>& tiles() const { return tiles_; }
    std::span<const PlacedTile> pageTiles() const;
    // The tile that a grid cell belongs to: a tile's spacer column left of it
    // and spacer row above it count for it. Null for an empty slot.
    const PlacedTile* tileAt(int gridColumn, int gridRow) const;
    TileTouch touch(int gridColumn, int gridRow) const;

    // The top level keeps the bottom-left and bottom-right places of the
    // first page for the special tiles; items flow around them.
    int settingsPosition() const { return (g_.PageRows - 1) * g_.TilesInRow; }
    int fiscalPosition() const { return settingsPosition() + g_.TilesInRow - 1; }

private:
    void place();

    TileGeometry g_;
    GridSizes sizes_;
    bool topLevel_ = false;  // the grid carries the special tiles
    std::vector<TileItem> categories_;
    std::vector<TileItem> goods_;
    std::vector<PlacedTile> tiles_;
    qint32 currentKat_ = 0;
    qint16 lastTileIndex_ = -1;
    int firstVisibleRow_ = 1;
    int pageShown_ = 1;
};

}  // namespace restaurant
