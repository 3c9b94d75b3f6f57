#include "restaurant/categorypath.h"

namespace restaurant {

int CategoryPath::columnCount() const { return levels_.empty() ? 1 : 2 * static_cast<int>(levels_.size()); }

QString CategoryPath::name(int column) const {
    if (!isName(column) || column >= columnCount()) return {};
    return levels_[static_cast<size_t>(column / 2)].name;
}

std::optional<qint32> CategoryPath::number(int column) const {
    if (column >= columnCount() || !(isName(column) || isArrow(column))) return std::nullopt;
    return levels_[static_cast<size_t>(column / 2)].kat;
}

void CategoryPath::push(qint32 kat, const QString& name) { levels_.push_back({kat, name}); }

std::optional<qint32> CategoryPath::touch(int column) {
    if (column < 0 || column >= columnCount()) return std::nullopt;
    if (column == 0) {
        levels_.clear();
        return 0;
    }
    const auto level = static_cast<size_t>(column / 2);
    if (isName(column)) {
        levels_.resize(level + 1);
        return levels_.back().kat;
    }
    if (levels_[level].kat == 0) return std::nullopt;
    levels_.resize(level);
    return levels_.back().kat;
}

int CategoryPath::firstVisibleColumn() const {
    const int columns = columnCount();
    return columns >= 7 ? columns - 6 : 0;
}

std::vector<int> CategoryPath::columnWidths(qint32 pathUnitWidth) const {
    std::vector<int> w;
    for (int c = 0; c < columnCount(); ++c) w.push_back(isName(c) ? 2 * pathUnitWidth : pathUnitWidth);
    return w;
}

}  // namespace restaurant
