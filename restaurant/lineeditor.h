#pragma once
// The order line editor without its window: the touched line's text and
// key, its three-by-three grid (the line, minus / plus / OK, the hidden key)
// and what a touch on it does to the line and the order's total.
#include "restaurant/cellgrid.h"

#include <QString>
#include <optional>

namespace restaurant {

class Restouran;

struct TouchedLine {
    QString text;      // the line's first row: quantity, " х  ", name
    QString listNumber;  // as column 2 of its second row holds it
};

// The line a touch on row `row` of the order grid opens; nothing for a row
// whose columns 0 or 1 are empty (below the order).
std::optional<TouchedLine> lineAtRow(const CellGrid& orderGrid, int row);

class OrderLineEditor {
public:
    // Twips: the editor and its grid.
    static constexpr int Width = 4560;
    static constexpr int Height = 1860;
    static constexpr int Left = 10590;
    static constexpr int GridWidth = 4380;
    static constexpr int GridHeight = 1680;

    OrderLineEditor(Restouran& order, const TouchedLine& line);

    CellGrid grid;  // VSFlexGrid4
    // A touch on a cell: true when the editor closes.
    bool touch(int row, int column);

private:
    bool act(int row, int column);
    Restouran& order_;
};

// The editor's top in twips so that its middle lies on the lower edge of the
// touched row; 5 pixels when that would be above the window.
int editorTop(int gridTop, int row, int firstVisibleRow, int rowHeight);

}  // namespace restaurant
