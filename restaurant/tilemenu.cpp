/*
 * Places categories and goods as tiles on the grid, pages through them and turns a touched cell
 * into an action. ShowKat sorts the items, sets how many places are wanted and runs the layout,
 * which ends in place() rebuilding tiles_. That vector has to stay sorted by position, because
 * pageTiles and tileAt find their tiles in it by binary search. GoToPage moves the first visible
 * row and the page number together, and touch only names the action, leaving the caller to carry
 * it out.
 */
#include "restaurant/tilemenu.h"

#include "restaurant/colours.h"

#include <algorithm>

namespace restaurant {

namespace {

// The 32 item pictures run 01 to 32 and start again.
QString foodPicture(int item) {
    return QStringLiteral("interface/food/%1.bmp").arg(item % 32 + 1, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString PlacedTile::numberText() const { return QString::number(number); }

QString PlacedTile::kindText() const {
    return kind == TileKind::Goods ? QStringLiteral("Товар") : QStringLiteral("Группа");
}

qint32 PlacedTile::nameColour() const {
    return kind == TileKind::Category ? CategoryGreen : systemColour(SystemColour::Window);
}
qint32 PlacedTile::numberColour() { return systemColour(SystemColour::InactiveCaption); }
qint32 PlacedTile::indexColour() { return systemColour(SystemColour::InactiveCaptionText); }
qint32 PlacedTile::kindTextColour() { return systemColour(SystemColour::ButtonText); }
qint32 PlacedTile::borderColour() { return systemColour(SystemColour::WindowFrame); }

void sortByName(std::vector<TileItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const TileItem& a, const TileItem& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
}

void TileMenu::CalcTileGrid(const GridSizes& sizes) {
    sizes_ = sizes;
    // The namespace has to be written out: a plain CalcTileGrid would find this member function,
    // which takes no geometry.
    restaurant::CalcTileGrid(g_, sizes);
    place();
}

bool TileMenu::ShowKat(qint32 kat, std::vector<TileItem> categories, std::vector<TileItem> goods) {
    topLevel_ = kat == 0;
    categories_.clear();
    goods_.clear();
    if (categories.empty() && goods.empty()) {
        place();  // on the geometry of the last layout
        return false;
    }
    sortByName(categories);
    sortByName(goods);
    categories_ = std::move(categories);
    goods_ = std::move(goods);
    // On the top level two more places are needed for the settings and fiscal tiles. The layout
    // replaces TileCount with the capacity of all pages, so the wanted number is set afresh before
    // it.
    g_.TileCount = static_cast<qint32>(categories_.size() + goods_.size()) + (topLevel_ ? 2 : 0);
    CalcTileGrid(sizes_);
    GoToPage(0);
    currentKat_ = kat;
    return true;
}

void TileMenu::place() {
    tiles_.clear();
    auto add = [this](int position, TileKind kind, qint32 number, const QString& name, qint16 shown,
                      const QString& picture) {
        // Recorded before the range check, so a tile that finds no place still moves the last
        // index.
        lastTileIndex_ = static_cast<qint16>(position);
        if (position < 0 || position > g_.TileCount - 1) return;
        const int row = position / g_.TilesInRow;
        if (row >= g_.TileRows) return;
        tiles_.push_back({position, position % g_.TilesInRow, row, kind, number, name, shown, picture});
    };
    const int settings = settingsPosition();
    const int fiscal = fiscalPosition();
    if (topLevel_) {
        add(settings, TileKind::Settings, 0, QStringLiteral("НАСТРОЙКИ"), 0, QStringLiteral("interface/Settings.bmp"));
        add(fiscal, TileKind::Fiscal, 2, QStringLiteral("Провести фискально"), 0, QStringLiteral("interface/fiscal.bmp"));
    }
    int next = 0;
    int item = 0;
    // With 3 rows of five to a page the special tiles hold positions 10 and 14, so on the top
    // level the items take 0 to 9, 11 to 13 and then 15 onwards. The picture follows the item
    // count, not the position, so skipped places leave no gap in the pictures.
    auto addItem = [&](TileKind kind, const TileItem& it) {
        while (topLevel_ && (next == settings || next == fiscal)) ++next;
        add(next, kind, it.number, it.name, static_cast<qint16>(next), foodPicture(item));
        ++next;
        ++item;
    };
    for (const TileItem& it : categories_) addItem(TileKind::Category, it);
    for (const TileItem& it : goods_) addItem(TileKind::Goods, it);
    // The special tiles were added first, ahead of items with lower positions; the binary searches
    // need the order restored.
    std::sort(tiles_.begin(), tiles_.end(),
              [](const PlacedTile& a, const PlacedTile& b) { return a.position < b.position; });
}

bool TileMenu::GoToPage(qint16 mode) {
    const int P = g_.pageGridRows();
    const int row = firstVisibleRow_;
    const int page = pageShown_;
    switch (mode) {
    case 0:
        firstVisibleRow_ = 1;
        pageShown_ = 1;
        break;
    case 1:
        if (firstVisibleRow_ > P) {
            firstVisibleRow_ -= P;
            --pageShown_;
        }
        break;
    case 2:
        // With 12 grid rows a page and 24 in all, row 1 moves on to 13; from there 13 + 12 = 25 is
        // past the end and the page stays.
        if (firstVisibleRow_ + P <= g_.gridRows()) {
            firstVisibleRow_ += P;
            ++pageShown_;
        }
        break;
    case 3:
        // The geometry already holds whole pages, so it needs no new layout here.
        firstVisibleRow_ = std::max(1, g_.gridRows() - P + 1);
        pageShown_ = g_.PageCount;
        break;
    default: break;
    }
    return row != firstVisibleRow_ || page != pageShown_;
}

std::span<const PlacedTile> TileMenu::pageTiles() const {
    const int perPage = g_.tilesPerPage();
    if (perPage <= 0) return tiles_;
    // Row 13 with 12 grid rows and 15 tiles a page gives 12 / 12 * 15, so the page starts at
    // position 15.
    const int first = (firstVisibleRow_ - 1) / g_.pageGridRows() * perPage;
    auto byPosition = [](const PlacedTile& t, int position) { return t.position < position; };
    auto from = std::lower_bound(tiles_.begin(), tiles_.end(), first, byPosition);
    auto to = std::lower_bound(from, tiles_.end(), first + perPage, byPosition);
    return {from, to};
}

const PlacedTile* TileMenu::tileAt(int gridColumn, int gridRow) const {
    if (gridColumn < 0 || gridRow < 0 || gridColumn >= g_.gridColumns() || gridRow >= g_.gridRows())
        return nullptr;
    // Grid row 9 and column 7 give tile row 2 and tile column 2, so position 2 * 5 + 2 = 12.
    const int position = gridRow / 4 * g_.TilesInRow + gridColumn / 3;
    auto it = std::lower_bound(tiles_.begin(), tiles_.end(), position,
                               [](const PlacedTile& t, int p) { return t.position < p; });
    return it != tiles_.end() && it->position == position ? &*it : nullptr;
}

TileTouch TileMenu::touch(int gridColumn, int gridRow) const {
    const PlacedTile* t = tileAt(gridColumn, gridRow);
    if (!t) return {};
    switch (t->kind) {
    case TileKind::Settings: return {TileAction::OpenKassa, 0};
    case TileKind::Fiscal: return {TileAction::FiscalPayment, 0};
    case TileKind::Category:
        // An item numbered 0 does nothing when touched; for a category, 0 would mean the top level
        // in ShowKat.
        return t->number == 0 ? TileTouch{} : TileTouch{TileAction::OpenCategory, t->number};
    case TileKind::Goods: return t->number == 0 ? TileTouch{} : TileTouch{TileAction::AddDish, t->number};
    }
    return {};
}

}  // namespace restaurant
