#pragma once
// The category path above the tiles: the home cell, then the names of the
// categories walked through with a back arrow between two names. Row 0 of
// the path grid shows them, row 1 holds the category numbers.
#include <QString>
#include <optional>
#include <vector>

namespace restaurant {

class CategoryPath {
public:
    struct Level {
        qint32 kat = 0;
        QString name;
    };

    // Column 0 is the home cell; odd columns are names, even ones from 2 on arrows.
    int columnCount() const;
    static bool isName(int column) { return column % 2 == 1; }
    static bool isArrow(int column) { return column >= 2 && column % 2 == 0; }
    // Row 0 of a name column; empty elsewhere.
    QString name(int column) const;
    // Row 1: a name's category, or an arrow's, that of the name to its right.
    std::optional<qint32> number(int column) const;
    const std::vector<Level>& levels() const { return levels_; }

    // A category opened from a tile.
    void push(qint32 kat, const QString& name);
    // Cuts the path back as a touch on the column asks and gives the category
    // to show: home 0, a name its own, an arrow the one left of it. Nothing
    // for an arrow numbered 0 or a column beyond the path.
    std::optional<qint32> touch(int column);

    // Home and three levels fit; deeper paths show their last six columns.
    int firstVisibleColumn() const;
    // In twips: even columns one unit, odd ones two.
    std::vector<int> columnWidths(qint32 pathUnitWidth) const;

private:
    std::vector<Level> levels_;
};

}  // namespace restaurant
