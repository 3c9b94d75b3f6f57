/*
 * Fills the touch menu from the main database and acts on what is touched in it. ShowKat loads a
 * category's subcategories and goods into the tiles, TileGridModel shows the current page of them
 * as table cells, and tileTouched turns a touched cell into an opened category, an added dish or a
 * request for the caller. The model works its cells out from the tiles whenever it is asked, so a
 * change to the tiles has to be followed by publish(). The path grid is rebuilt whenever a
 * category is entered or left through the path.
 */
#include "restaurant/menu.h"

#include "core/errortrap.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/values.h"
#include "platform/error.h"
#include "platform/ui/dialogs.h"
#include "restaurant/colours.h"
#include "restaurant/order.h"

namespace restaurant {

using core::NullToDefault;
using platform::ui::msgBox;

namespace {

void showError(const std::exception& e) { core::ShowError(core::asError(e)); }

// The query must have a single placeholder, which takes kat. A null number reads as 0 and a null
// name as an empty text.
std::vector<TileItem> readItems(const QString& sql, qint32 kat, const QString& number, const QString& name) {
    Recordset rs = core::OpenStatic(sql, core::MainConnection(), {kat});
    std::vector<TileItem> items;
    items.reserve(static_cast<size_t>(rs.recordCount()));
    for (; !rs.eof(); rs.moveNext())
        items.push_back({NullToDefault(rs.value(number), 0).toInt(), NullToDefault(rs.value(name), QString()).toString()});
    return items;
}

}  // namespace

TileGridModel::TileGridModel(const TileMenu& menu, QObject* parent) : GridModel(parent), menu_(menu) {}

// Model rows count from the top of the page, tile rows from the top of the whole grid: with first
// visible row 8, model row 1 is grid row 9.
int TileGridModel::gridRow(int row) const { return menu_.firstVisibleRow() + row; }

void TileGridModel::publish() {
    // A page turn can change texts, merges and sizes together, so the whole model is reset instead
    // of single cells.
    beginResetModel();
    endResetModel();
}

int TileGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // The last page may be short: with 13 page rows, 20 grid rows and first visible row 12, the
    // smaller of 12 and 8 is taken.
    const int rows = std::min(menu_.geometry().pageGridRows() - 1, menu_.geometry().gridRows() - menu_.firstVisibleRow());
    return std::max(rows, 0);
}

int TileGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : menu_.geometry().gridColumns();
}

QVariant TileGridModel::data(const QModelIndex& index, int role) const {
    const int gr = gridRow(index.row());
    const int gc = index.column();
    // A tile is a block of 4 rows by 3 columns whose first row and first column are gaps. Grid row
    // 9, column 5 gives 1 and 2, the upper half of the picture.
    const int lr = gr % 4;
    const int lc = gc % 3;
    if (lr == 0 || lc == 0) return {};
    const PlacedTile* t = menu_.tileAt(gc, gr);
    if (!t) return {};
    CellGrid::Cell cell;
    cell.alignment = Qt::AlignCenter;
    if (lc == 1 && lr == 1) {
        cell.text = t->numberText();
        cell.background = PlacedTile::numberColour();
    } else if (lc == 1 && lr == 2) {
        cell.text = QString::number(t->shownIndex);
        cell.background = PlacedTile::indexColour();
        cell.points = 12;
        cell.bold = true;
    } else if (lc == 2 && lr <= 2) {
        cell.text = t->kindText();
        cell.points = 1;
        cell.alignment = Qt::AlignLeft | Qt::AlignBottom;
        cell.foreground = PlacedTile::kindTextColour();
        cell.picture = t->picture;
    } else {
        // Only the block's last row gets here, in both columns, which spans() merges into one name
        // cell.
        cell.text = t->name;
        cell.background = t->nameColour();
    }
    return cellData(cell, role);
}

std::vector<GridModel::Span> TileGridModel::spans() const {
    std::vector<Span> s;
    const int first = menu_.firstVisibleRow();
    for (const PlacedTile& t : menu_.pageTiles()) {
        // Merges are given in model rows. A tile at grid row 12, column 3 on a page starting at 8
        // has its picture at row 5, column 5, two rows high, and its name at row 7, column 4, two
        // columns wide.
        s.push_back({t.gridRow() + 1 - first, t.gridColumn() + 2, 2, 1});
        s.push_back({t.gridRow() + 3 - first, t.gridColumn() + 1, 1, 2});
    }
    return s;
}

std::vector<GridModel::Border> TileGridModel::borders() const {
    std::vector<Border> b;
    const int first = menu_.firstVisibleRow();
    // The frame takes the three rows and two columns after the gaps, so the space between tiles
    // stays outside it.
    for (const PlacedTile& t : menu_.pageTiles())
        b.push_back({{t.gridRow() + 1 - first, t.gridColumn() + 1, 3, 2}, PlacedTile::borderColour(),
                     menu_.geometry().TileBorder});
    return b;
}

int TileGridModel::rowHeight(int row) const {
    const int gr = gridRow(row);
    const TileGeometry& g = menu_.geometry();
    // The test uses the grid row, so only the very first gap is closed; a page starting at grid
    // row 8 keeps its gap. A tile is 3 + 3 + 2 = 8 units high.
    switch (gr % 4) {
    case 0: return gr == 0 ? 0 : g.SpacerHeight;
    case 3: return 2 * g.UnitHeight;
    default: return 3 * g.UnitHeight;
    }
}

int TileGridModel::columnWidth(int column) const {
    const TileGeometry& g = menu_.geometry();
    switch (column % 3) {
    case 0: return column == 0 ? 0 : g.SpacerWidth;
    case 1: return 3 * g.UnitWidth;
    default: return 6 * g.UnitWidth;
    }
}

Menu::Menu(Restouran& order) : tileGrid(tiles), pathGrid(2, 1), order_(order) {
    // The picture must be in place before refreshPath(), which carries it over from the old grid
    // to the new one.
    pathGrid.cell(0, 0).picture = QStringLiteral("interface/Home.bmp");
    refreshPath();
}

ShowKatResult Menu::ShowKat(qint32 kat) {
    std::vector<TileItem> categories, goods;
    try {
        // Both lists are read before the tiles are touched, so a failing query leaves the current
        // page as it is.
        categories = readItems(QStringLiteral("select kat_number, kat_name from kat where top_kat=? order by kat_name"),
                               kat, QStringLiteral("kat_number"), QStringLiteral("kat_name"));
        goods = readItems(QStringLiteral("select tovar_number, tovar_name from tovar where kat_number=? order by tovar_name"),
                          kat, QStringLiteral("tovar_number"), QStringLiteral("tovar_name"));
    } catch (const std::exception& e) {
        showError(e);
        return ShowKatResult::Failed;
    }
    const bool shown = tiles.ShowKat(kat, std::move(categories), std::move(goods));
    tileGrid.publish();
    return shown ? ShowKatResult::Shown : ShowKatResult::Empty;
}

void Menu::CalcTileGrid(const GridSizes& sizes) {
    try {
        // The geometry comes first because LayoutPath() takes its unit width from it.
        tiles.CalcTileGrid(sizes);
        pathGrid.setRowHeight(0, pathHeight);
        LayoutPath();
    } catch (const std::exception& e) {
        showError(e);
    }
    // This runs after a caught error as well, so the views and the order are refreshed either way.
    tileGrid.publish();
    order_.RefreshOrder();
}

void Menu::GoToPage(qint16 mode) {
    if (tiles.GoToPage(mode)) tileGrid.publish();
}

void Menu::LayoutPath() {
    const std::vector<int> widths = path.columnWidths(tiles.geometry().PathUnitWidth);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) pathGrid.setColumnWidth(c, widths[static_cast<size_t>(c)]);
    pathGrid.setLeftColumn(path.firstVisibleColumn());
    pathGrid.publish();
}

void Menu::refreshPath() {
    const int columns = path.columnCount();
    // clear() empties the cells, so the home picture is copied out first and put back below.
    const QString home = pathGrid.cell(0, 0).picture;
    pathGrid.setColumns(columns);
    pathGrid.clear();
    pathGrid.setRowHeight(0, pathHeight);
    // Row 1 has no height and carries the category numbers under the names.
    pathGrid.setRowHeight(1, 0);
    pathGrid.cell(0, 0).picture = home;
    pathGrid.cell(0, 0).alignment = Qt::AlignCenter;
    for (int c = 1; c < columns; ++c) {
        auto& top = pathGrid.cell(0, c);
        top.alignment = Qt::AlignCenter;
        if (CategoryPath::isName(c))
            top.text = path.name(c);
        else
            top.picture = QStringLiteral("interface/Back.bmp");
        if (std::optional<qint32> n = path.number(c)) pathGrid.setText(1, c, QString::number(*n));
    }
    LayoutPath();
}

MenuRequest Menu::tileTouched(int row, int column, const QString& personsText) {
    try {
        // The view reports a model row, but the tiles expect a row of the whole grid, and they
        // take the column first.
        const TileTouch t = tiles.touch(column, tileGrid.gridRow(row));
        switch (t.action) {
        case TileAction::None: return MenuRequest::None;
        case TileAction::OpenKassa: return MenuRequest::OpenKassa;
        case TileAction::FiscalPayment: return MenuRequest::FiscalPayment;
        case TileAction::AddDish: order_.AddDish(t.number, personsText); return MenuRequest::None;
        case TileAction::OpenCategory: {
            const ShowKatResult r = ShowKat(t.number);
            // ShowKat has already shown the error, so there is nothing more to report.
            if (r == ShowKatResult::Failed) return MenuRequest::None;
            if (r == ShowKatResult::Empty) {
                msgBox(QStringLiteral("В данной группе товар отсутствует!"), platform::ui::Buttons::OK,
                       platform::ui::Icon::Critical, QStringLiteral("Внимание!"));
                // The category tried was empty, so the one the tiles name as current is loaded
                // again; the path has not been changed yet.
                ShowKat(tiles.CurrentKat());
                return MenuRequest::None;
            }
            // The path grows only after the tiles are shown. If the name cannot be read,
            // GetKatName reports it and gives an empty one, and the step is still added.
            path.push(t.number, GetKatName(t.number));
            refreshPath();
            return MenuRequest::None;
        }
        }
    } catch (const std::exception& e) {
        showError(e);
    }
    return MenuRequest::None;
}

void Menu::pathTouched(int column) {
    try {
        // A touch that yields no category leaves both grids as they are.
        if (std::optional<qint32> kat = path.touch(column)) {
            refreshPath();
            ShowKat(*kat);
        }
    } catch (const std::exception& e) {
        showError(e);
    }
}

QString Menu::GetKatName(qint32 kat) {
    try {
        Recordset rs = core::OpenForward(QStringLiteral("select kat_name from kat where kat_number=?"),
                                         core::MainConnection(), {kat});
        // An unknown category and a null name both give an empty text.
        return rs.eof() ? QString() : NullToDefault(rs.value(QStringLiteral("kat_name")), QString()).toString();
    } catch (const std::exception&) {
        msgBox(QStringLiteral("ErrorReport -> GetKatName"));
    }
    return {};
}

}  // namespace restaurant
