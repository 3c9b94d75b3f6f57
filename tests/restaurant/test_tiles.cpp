#include "platform/ui/twips.h"
#include "restaurant/categorypath.h"
#include "restaurant/colours.h"
#include "restaurant/tilemenu.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace restaurant;

namespace {

// The tile and path grids of the 1024 x 768 touch window, in twips.
const GridSizes Screen{10650, 9480, 10650};

std::vector<TileItem> items(int count, qint32 firstNumber = 1) {
    std::vector<TileItem> v;
    for (int i = 0; i < count; ++i)
        v.push_back({firstNumber + i, QStringLiteral("item %1").arg(i, 3, 10, QLatin1Char('0'))});
    return v;
}

// The window's set-up: a layout with the starting TileCount, then the top level.
TileMenu shown(qint32 kat, int categories, int goods, const GridSizes& sizes = Screen) {
    TileMenu m;
    m.CalcTileGrid(sizes);
    m.ShowKat(kat, items(categories, 100), items(goods, 500));
    return m;
}

std::vector<int> positionsOf(const TileMenu& m, TileKind kind) {
    std::vector<int> p;
    for (const PlacedTile& t : m.tiles())
        if (t.kind == kind) p.push_back(t.position);
    return p;
}

int sum(const std::vector<int>& v, size_t from = 0, size_t to = SIZE_MAX) {
    return std::accumulate(v.begin() + from, v.begin() + std::min(to, v.size()), 0);
}

}  // namespace

TEST(TileGeometry, WorkedFiguresOfTheFixedWindow) {
    TileGeometry g;
    CalcTileGrid(g, Screen);
    EXPECT_EQ(g.PathUnitWidth, 1183);
    EXPECT_EQ(g.UnitWidth, 217);
    EXPECT_EQ(g.SpacerWidth, 217);
    EXPECT_EQ(g.UnitHeight, 158);
    EXPECT_EQ(g.PageRows, 7);
    EXPECT_EQ(g.SpacerHeight, 90);
    EXPECT_EQ(g.tileWidth(), 1953);
    EXPECT_EQ(g.tileHeight(), 1264);
    EXPECT_EQ(g.tilesPerPage(), 35);

    const std::vector<int> widths = g.columnWidths();
    ASSERT_EQ(widths.size(), 15u);
    EXPECT_EQ(widths[0], 0);
    EXPECT_EQ((std::vector<int>(widths.begin(), widths.begin() + 6)), (std::vector<int>{0, 651, 1302, 217, 651, 1302}));
    EXPECT_EQ(sum(widths), 10633);  // 49 units of the grid's 10650
    // Cell by cell the pixels stay inside the grid's 710.
    EXPECT_LE(sum(platform::ui::twipsToPixelSpans(widths)), 710);

    const std::vector<int> heights = g.rowHeights();
    ASSERT_EQ(heights.size(), 28u);
    EXPECT_EQ((std::vector<int>(heights.begin(), heights.begin() + 8)),
              (std::vector<int>{0, 474, 474, 316, 90, 474, 474, 316}));
    // A page's rows from its first content row: 7 tiles and 6 spacers of the 9390 left inside the borders.
    EXPECT_EQ(sum(heights, 1, 28), 9388);
}

TEST(TileGeometry, PagesHoldWholeRowsOfFive) {
    struct Case {
        int items;
        int pages, capacity, gridRows;
    };
    const Case cases[] = {{1, 1, 35, 28}, {35, 1, 35, 28}, {36, 2, 70, 56}, {70, 2, 70, 56}, {71, 3, 105, 84}};
    for (const Case& c : cases) {
        TileGeometry g;
        g.TileCount = c.items;
        CalcTileGrid(g, Screen);
        EXPECT_EQ(g.PageCount, c.pages) << c.items;
        EXPECT_EQ(g.TileCount, c.capacity) << c.items;
        EXPECT_EQ(g.gridRows(), c.gridRows) << c.items;
        EXPECT_EQ(g.rowHeights().size(), static_cast<size_t>(c.gridRows)) << c.items;
        // A second layout on the capacity gives the same geometry.
        TileGeometry again = g;
        CalcTileGrid(again, Screen);
        EXPECT_EQ(again.TileCount, g.TileCount) << c.items;
        EXPECT_EQ(again.PageCount, g.PageCount) << c.items;
    }
}

TEST(TileGeometry, LowGridsKeepOneRowAPageWithoutDividingByZero) {
    struct Case {
        GridSizes sizes;
        int pageRows, spacerHeight;
    };
    const Case cases[] = {
        {{10650, 1500, 10650}, 1, 158},  // 1500 / 1422 rounds to one row: no spacer between rows of a page
        {{10650, 500, 10650}, 1, 158},   // rounds to none: still one row
        {{10650, 0, 10650}, 1, 158},
        {{0, 0, 0}, 1, 0},               // no unit at all
        {{10650, 2200, 10650}, 2, 0},    // two rows taller than the grid: no negative spacer
    };
    for (const Case& c : cases) {
        TileGeometry g;
        g.TileCount = 12;
        CalcTileGrid(g, c.sizes);
        EXPECT_EQ(g.PageRows, c.pageRows) << c.sizes.tileHeight;
        EXPECT_EQ(g.SpacerHeight, c.spacerHeight) << c.sizes.tileHeight;
        EXPECT_EQ(g.PageCount, (3 + c.pageRows - 1) / c.pageRows) << c.sizes.tileHeight;
    }

    // One row a page: each page step moves one tile row.
    TileMenu m = shown(5, 0, 12, {10650, 1500, 10650});
    EXPECT_EQ(m.geometry().PageCount, 3);
    EXPECT_TRUE(m.GoToPage(2));
    EXPECT_TRUE(m.GoToPage(2));
    EXPECT_FALSE(m.GoToPage(2));
    EXPECT_EQ(m.firstVisibleRow(), 9);
    EXPECT_EQ(m.pageShown(), 3);
    ASSERT_EQ(m.pageTiles().size(), 2u);
    EXPECT_EQ(m.pageTiles().front().position, 10);
    EXPECT_EQ(m.pageTiles().front().number, 510);
}

TEST(TileMenu, PagingStepsOnePageAndStopsAtTheEnds) {
    struct Case {
        qint32 kat;
        int goods;
        int pages;
        size_t tilesOnLastPage;
    };
    const Case cases[] = {
        {7, 1, 1, 1},   {7, 35, 1, 35}, {7, 36, 2, 1},  {7, 70, 2, 35},
        {7, 71, 3, 1},  {0, 33, 1, 35}, {0, 34, 2, 1},  {0, 71, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kat " << c.kat << ", " << c.goods << " goods");
        TileMenu m = shown(c.kat, 0, c.goods);
        EXPECT_EQ(m.geometry().PageCount, c.pages);
        EXPECT_EQ(m.firstVisibleRow(), 1);
        EXPECT_EQ(m.pageShown(), 1);
        EXPECT_FALSE(m.GoToPage(1));  // previous on the first page
        for (int page = 2; page <= c.pages; ++page) {
            EXPECT_TRUE(m.GoToPage(2));
            EXPECT_EQ(m.pageShown(), page);
            EXPECT_EQ(m.firstVisibleRow(), 1 + 28 * (page - 1));
        }
        EXPECT_FALSE(m.GoToPage(2));  // next on the last page
        EXPECT_EQ(m.pageTiles().size(), c.tilesOnLastPage);

        m.GoToPage(0);
        m.GoToPage(3);
        EXPECT_EQ(m.pageShown(), c.pages);
        EXPECT_EQ(m.firstVisibleRow(), 1 + 28 * (c.pages - 1));
        EXPECT_EQ(m.pageTiles().size(), c.tilesOnLastPage);
        if (c.pages > 1) {
            EXPECT_TRUE(m.GoToPage(1));
            EXPECT_EQ(m.pageShown(), c.pages - 1);
            EXPECT_EQ(m.pageTiles().size(), 35u);
        }
    }
}

TEST(TileMenu, TopLevelKeepsTheSpecialTilesOnTheFirstPage) {
    for (int n : {1, 30, 31, 35, 70, 71}) {
        SCOPED_TRACE(n);
        TileMenu m = shown(0, 1, n - 1);
        EXPECT_EQ(positionsOf(m, TileKind::Settings), std::vector<int>{30});
        EXPECT_EQ(positionsOf(m, TileKind::Fiscal), std::vector<int>{34});
        std::vector<int> expected;
        for (int p = 0; static_cast<int>(expected.size()) < n; ++p)
            if (p != 30 && p != 34) expected.push_back(p);
        std::vector<int> placed = positionsOf(m, TileKind::Category);
        const std::vector<int> goods = positionsOf(m, TileKind::Goods);
        placed.insert(placed.end(), goods.begin(), goods.end());
        EXPECT_EQ(placed, expected);  // every item shown, none over a special tile
        EXPECT_EQ(m.geometry().PageCount, (n + 2 + 34) / 35);
    }

    // Up to 30 items the items fill the places from 0 on, as without the kept places.
    TileMenu m = shown(0, 2, 28);
    EXPECT_EQ(m.tiles().size(), 32u);
    EXPECT_EQ(m.tiles()[29].position, 29);
    EXPECT_EQ(m.tiles()[29].shownIndex, 29);
    EXPECT_EQ(m.LastTileIndex(), 29);

    // Below the top level every place holds an item.
    TileMenu sub = shown(3, 0, 35);
    EXPECT_TRUE(positionsOf(sub, TileKind::Settings).empty());
    EXPECT_EQ(positionsOf(sub, TileKind::Goods).size(), 35u);
    EXPECT_EQ(sub.geometry().PageCount, 1);
}

TEST(TileMenu, SpecialTilesAndTheirTouches) {
    TileMenu m = shown(0, 1, 1);
    const PlacedTile* settings = m.tileAt(3 * 0 + 1, 4 * 6 + 1);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->kind, TileKind::Settings);
    EXPECT_EQ(settings->name, "НАСТРОЙКИ");
    EXPECT_EQ(settings->numberText(), "0");
    EXPECT_EQ(settings->shownIndex, 0);
    EXPECT_EQ(settings->kindText(), "Группа");
    EXPECT_EQ(settings->picture, "interface/Settings.bmp");
    const PlacedTile* fiscal = m.tileAt(3 * 4 + 2, 4 * 6 + 3);
    ASSERT_NE(fiscal, nullptr);
    EXPECT_EQ(fiscal->name, "Провести фискально");
    EXPECT_EQ(fiscal->numberText(), "2");
    EXPECT_EQ(fiscal->picture, "interface/fiscal.bmp");
    EXPECT_EQ(fiscal->nameColour(), rgb(255, 255, 255));

    EXPECT_EQ(m.touch(1, 25).action, TileAction::OpenKassa);
    // The fiscal tile pays; it does not open a category numbered 2.
    EXPECT_EQ(m.touch(14, 27).action, TileAction::FiscalPayment);

    // An empty back office: the special tiles alone on the set-up's one page.
    TileMenu empty;
    empty.CalcTileGrid(Screen);
    EXPECT_FALSE(empty.ShowKat(0, {}, {}));
    EXPECT_EQ(empty.tiles().size(), 2u);
    EXPECT_EQ(empty.geometry().PageCount, 1);
    EXPECT_EQ(empty.touch(1, 25).action, TileAction::OpenKassa);
}

TEST(TileMenu, TouchesFindTheTileOfTheCell) {
    // Tile 6 stands in tile row 1, tile column 1: grid rows 4 to 7, columns 3 to 5.
    TileMenu m = shown(9, 2, 5);
    struct Case {
        int column, row;
        TileAction action;
        qint32 number;
    };
    const Case cases[] = {
        {4, 5, TileAction::AddDish, 504},    // number cell
        {5, 6, TileAction::AddDish, 504},    // picture
        {4, 7, TileAction::AddDish, 504},    // name
        {3, 5, TileAction::AddDish, 504},    // spacer column left of the tile
        {4, 4, TileAction::AddDish, 504},    // spacer row above the tile
        {2, 1, TileAction::OpenCategory, 100},
        {4, 1, TileAction::OpenCategory, 101},
        {7, 5, TileAction::None, 0},         // empty slot (position 7)
        {6, 4, TileAction::None, 0},         // spacer of an empty slot
        {14, 27, TileAction::None, 0},       // last slot of the page, empty
        {15, 1, TileAction::None, 0},        // beyond the grid
        {1, 28, TileAction::None, 0},
        {-1, 1, TileAction::None, 0},
    };
    for (const Case& c : cases) {
        const TileTouch t = m.touch(c.column, c.row);
        EXPECT_EQ(t.action, c.action) << c.column << ", " << c.row;
        EXPECT_EQ(t.number, c.number) << c.column << ", " << c.row;
    }
    const PlacedTile* t = m.tileAt(4, 5);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->position, 6);
    EXPECT_EQ(t->gridRow(), 4);
    EXPECT_EQ(t->gridColumn(), 3);
    EXPECT_EQ(t->kindText(), "Товар");
    EXPECT_EQ(m.tileAt(1, 1)->nameColour(), CategoryGreen);
}

TEST(TileMenu, EmptyCategoryKeepsTheCategoryAndPageShown) {
    TileMenu m = shown(4, 0, 40);
    m.GoToPage(2);
    EXPECT_FALSE(m.ShowKat(8, {}, {}));
    EXPECT_TRUE(m.tiles().empty());
    EXPECT_EQ(m.CurrentKat(), 4);
    EXPECT_EQ(m.pageShown(), 2);
    EXPECT_EQ(m.touch(4, 5).action, TileAction::None);
}

TEST(TileMenu, ItemsSortByNameIgnoringCaseAndPicturesRunTo32) {
    std::vector<TileItem> goods{{1, "борщ"}, {2, "Вареники"}, {3, "аджика"}, {4, "Агуша"}, {5, "Чай"}, {6, "чай"}};
    sortByName(goods);
    std::vector<qint32> order;
    for (const TileItem& g : goods) order.push_back(g.number);
    EXPECT_EQ(order, (std::vector<qint32>{4, 3, 1, 2, 5, 6}));

    // The counter runs on from the categories into the goods and starts again after 32.
    TileMenu m = shown(6, 2, 40);
    EXPECT_EQ(m.tiles()[0].picture, "interface/food/01.bmp");
    EXPECT_EQ(m.tiles()[2].kind, TileKind::Goods);
    EXPECT_EQ(m.tiles()[2].picture, "interface/food/03.bmp");
    EXPECT_EQ(m.tiles()[31].picture, "interface/food/32.bmp");
    EXPECT_EQ(m.tiles()[32].picture, "interface/food/01.bmp");
}

TEST(CategoryPath, GrowsAndCutsBackAsTouched) {
    CategoryPath p;
    EXPECT_EQ(p.columnCount(), 1);
    p.push(10, "Кухня");
    EXPECT_EQ(p.columnCount(), 2);
    p.push(20, "Супы");
    p.push(30, "Холодные");
    EXPECT_EQ(p.columnCount(), 6);
    EXPECT_EQ(p.firstVisibleColumn(), 0);
    EXPECT_EQ(p.name(3), "Супы");
    EXPECT_EQ(p.number(2), 20);  // an arrow holds the category to its right
    EXPECT_EQ(p.number(0), std::nullopt);
    p.push(40, "Окрошки");
    EXPECT_EQ(p.columnCount(), 8);
    EXPECT_EQ(p.firstVisibleColumn(), 2);  // the home cell is out of view

    CategoryPath arrow = p;
    EXPECT_EQ(arrow.touch(2), 10);  // the first visible arrow: the category left of it
    EXPECT_EQ(arrow.columnCount(), 2);

    CategoryPath name = p;
    EXPECT_EQ(name.touch(7), 40);  // the last name shows itself again
    EXPECT_EQ(name.columnCount(), 8);
    EXPECT_EQ(name.touch(3), 20);
    EXPECT_EQ(name.columnCount(), 4);
    EXPECT_EQ(name.touch(0), 0);
    EXPECT_EQ(name.columnCount(), 1);
    EXPECT_EQ(name.touch(1), std::nullopt);

    CategoryPath zero;
    zero.push(5, "a");
    zero.push(0, "b");
    EXPECT_EQ(zero.touch(2), std::nullopt);  // an arrow numbered 0 does nothing
    EXPECT_EQ(zero.columnCount(), 4);
}

TEST(CategoryPath, LastSixCellsFitTheGrid) {
    CategoryPath p;
    for (int level = 1; level <= 5; ++level) p.push(level, "x");
    const qint32 unit = pathUnitWidth(Screen.pathWidth);
    const std::vector<int> twips = p.columnWidths(unit);
    ASSERT_EQ(twips.size(), 10u);
    EXPECT_EQ(twips[0], 1183);
    EXPECT_EQ(twips[1], 2366);
    const size_t first = static_cast<size_t>(p.firstVisibleColumn());
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(sum(twips, first), 9 * 1183);

    // Cells rounded one by one would take 711 pixels of the 710.
    int oneByOne = 0;
    for (size_t c = first; c < twips.size(); ++c) oneByOne += platform::ui::twipsToPixels(twips[c]);
    EXPECT_EQ(oneByOne, 711);
    const std::vector<int> pixels = platform::ui::twipsToPixelSpans(twips);
    EXPECT_EQ(sum(pixels, first), 710);
    for (size_t from = 0; from + 6 <= pixels.size(); from += 2) EXPECT_LE(sum(pixels, from, from + 6), 710) << from;
}

TEST(Colours, FixedSchemeGivesTheStripe) {
    EXPECT_EQ(systemColour(SystemColour::Window), rgb(255, 255, 255));
    EXPECT_EQ(systemColour(SystemColour::Highlight), rgb(0, 0, 128));
    EXPECT_EQ(EvenRowColor(), rgb(238, 238, 255));

    struct Case {
        qint32 colour;
        qint32 hue, lightness, saturation;
    };
    const Case cases[] = {
        {rgb(255, 255, 255), 0, 241, 0},  // a grey's lightness is not limited
        {rgb(0, 0, 0), 0, 1, 0},
        {rgb(255, 0, 128), -20, 121, 240},
        {rgb(0, 0, 128), 160, 61, 240},
        {rgb(0, 255, 0), 80, 121, 240},
    };
    for (const Case& c : cases) {
        qint32 h = -1, l = -1, s = -1;
        ColorToHLS(c.colour, h, l, s);
        EXPECT_EQ(h, c.hue) << c.colour;
        EXPECT_EQ(l, c.lightness) << c.colour;
        EXPECT_EQ(s, c.saturation) << c.colour;
    }
    EXPECT_EQ(HLSToColor(0, 241, 0), rgb(255, 255, 255));  // 256 limited to 255
    EXPECT_EQ(HLSToColor(160, 232, 240), rgb(238, 238, 255));

    qint32 hue = -20;
    EXPECT_FLOAT_EQ(HueToRGB(10, 30, hue), 10.0f);  // 220: past 160, M1
    EXPECT_EQ(hue, 220);
    hue = 250;
    EXPECT_FLOAT_EQ(HueToRGB(0, 40, hue), 10.5f);  // 10: rising edge, (40 x 10 + 20) / 40
    EXPECT_EQ(hue, 10);
}
