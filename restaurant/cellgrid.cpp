#include "restaurant/cellgrid.h"

#include "restaurant/colours.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <stdexcept>

namespace restaurant {

QVariant cellData(const CellGrid::Cell& cell, int role) {
    switch (role) {
    case Qt::DisplayRole: return cell.text;
    case Qt::TextAlignmentRole: return QVariant::fromValue(cell.alignment);
    case Qt::BackgroundRole: return cell.background ? QVariant(qColor(*cell.background)) : QVariant();
    case Qt::ForegroundRole: return cell.foreground ? QVariant(qColor(*cell.foreground)) : QVariant();
    case Qt::FontRole: {
        if (cell.points <= 0 && !cell.bold) return {};
        QFont f;
        if (cell.points > 0) f.setPointSizeF(cell.points);
        f.setBold(cell.bold);
        return f;
    }
    case GridModel::PictureRole: return cell.picture.isEmpty() ? QVariant() : QVariant(cell.picture);
    default: return {};
    }
}

CellGrid::CellGrid(int rows, int columns, QObject* parent) : GridModel(parent) {
    setColumns(columns);
    setRows(rows);
}

void CellGrid::setRows(int rows) {
    rows = std::max(rows, 0);
    cells_.resize(static_cast<size_t>(rows * columns_));
    heights_.resize(static_cast<size_t>(rows), defaultRowHeight);
    rows_ = rows;
}

void CellGrid::setColumns(int columns) {
    columns = std::max(columns, 0);
    std::vector<Cell> cells(static_cast<size_t>(rows_ * columns));
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < std::min(columns, columns_); ++c)
            cells[static_cast<size_t>(r * columns + c)] = std::move(cells_[static_cast<size_t>(r * columns_ + c)]);
    cells_ = std::move(cells);
    widths_.resize(static_cast<size_t>(columns), 960);
    columns_ = columns;
}

void CellGrid::clear() {
    for (Cell& c : cells_) c = Cell{};
    spans_.clear();
}

CellGrid::Cell& CellGrid::cell(int row, int column) {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        throw std::out_of_range("cell outside the grid");
    return cells_[static_cast<size_t>(row * columns_ + column)];
}

const CellGrid::Cell* CellGrid::at(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return nullptr;
    return &cells_[static_cast<size_t>(row * columns_ + column)];
}

QString CellGrid::text(int row, int column) const {
    const Cell* c = at(row, column);
    return c ? c->text : QString();
}

void CellGrid::setText(int row, int column, const QString& text) { cell(row, column).text = text; }

void CellGrid::setSpan(int row, int column, int rows, int columns) {
    std::erase_if(spans_, [&](const Span& s) { return s.row == row && s.column == column; });
    if (rows > 1 || columns > 1) spans_.push_back({row, column, rows, columns});
}

void CellGrid::setRowHeight(int row, int twips) {
    if (row >= 0 && row < rows_) heights_[static_cast<size_t>(row)] = twips;
}

void CellGrid::setColumnWidth(int column, int twips) {
    if (column >= 0 && column < columns_) widths_[static_cast<size_t>(column)] = twips;
}

void CellGrid::publish() {
    beginResetModel();
    endResetModel();
}

int CellGrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int CellGrid::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant CellGrid::data(const QModelIndex& index, int role) const {
    const Cell* c = at(index.row(), index.column());
    return c ? cellData(*c, role) : QVariant();
}

int CellGrid::rowHeight(int row) const {
    return row >= 0 && row < rows_ ? heights_[static_cast<size_t>(row)] : 0;
}

int CellGrid::columnWidth(int column) const {
    return column >= 0 && column < columns_ ? widths_[static_cast<size_t>(column)] : 0;
}

}  // namespace restaurant
