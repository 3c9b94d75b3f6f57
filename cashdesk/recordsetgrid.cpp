/*
 * Presents a database recordset as a read-only Qt table with a fixed list of columns.
 * setDataSource takes the data and counts the rows; after that data() answers the view through
 * text() and value(), which move a private clone to the row asked for. Columns without a field
 * name get their text from a callback.
 */
#include "cashdesk/recordsetgrid.h"

#include "platform/report/report.h"
#include "platform/text/numfmt.h"

namespace cashdesk {

namespace t = platform::text;

QString gridText(const QVariant& value, GridFormat format) {
    if (value.isNull() || !value.isValid()) return {};
    switch (format) {
    case GridFormat::Fixed: return t::gridFixed(value.toDouble());
    case GridFormat::Standard: return t::gridStandard(value.toDouble());
    // The text stays empty because data() delivers the state through the check role.
    case GridFormat::Boolean: return {};  // a check mark
    case GridFormat::Date:
        // A combined date and time is cut down to its date; other types pass unchanged.
        return platform::report::formatValue(value.typeId() == QMetaType::QDateTime ? QVariant(value.toDate()) : value,
                                             {});
    case GridFormat::Time:
        return platform::report::formatValue(value.typeId() == QMetaType::QDateTime ? QVariant(value.toTime()) : value,
                                             QStringLiteral("h:mm:ss"));
    case GridFormat::General: break;
    }
    return platform::report::formatValue(value, {});
}

RecordsetGrid::RecordsetGrid(std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

// The rows are counted once here, so later changes need another call. The clone lets reads move
// about without shifting the position of data_. A closed recordset gives 0 rows, and the range
// checks then keep reads away from the unopened clone.
void RecordsetGrid::setDataSource(const platform::db::Recordset& data) {
    beginResetModel();
    data_ = data;
    rows_ = data_.isOpen() ? data_.recordCount() : 0;
    clone_ = data_.isOpen() ? data_.clone() : platform::db::Recordset();
    endResetModel();
}

// Returns the raw field value, or an empty one for a cell out of range or a column without a
// field.
QVariant RecordsetGrid::value(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= int(columns_.size())) return {};
    const GridColumn& c = columns_[size_t(column)];
    if (c.field.isEmpty()) return {};
    clone_.setBookmark(row);
    return clone_.value(c.field);
}

QString RecordsetGrid::text(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= int(columns_.size())) return {};
    const GridColumn& c = columns_[size_t(column)];
    if (c.field.isEmpty()) {
        if (!fetch_) return {};
        clone_.setBookmark(row);
        // The callback gets the clone already on the right row and returns finished text; the
        // column's format is not applied to it.
        return fetch_(column, clone_);
    }
    return gridText(value(row, column), c.format);
}

// A flat table: a cell has no children, so a valid parent gives 0.
int RecordsetGrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int RecordsetGrid::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant RecordsetGrid::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return text(index.row(), index.column());
    if (role == Qt::CheckStateRole && columns_[size_t(index.column())].format == GridFormat::Boolean) {
        const QVariant v = value(index.row(), index.column());
        // Any nonzero number counts as checked, -1 as well as 1; Null converts to 0 and shows
        // unchecked.
        return v.toDouble() != 0 ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::TextAlignmentRole) {
        const GridFormat f = columns_[size_t(index.column())].format;
        // This also holds for columns filled by the callback, so a computed total lines up with
        // the stored amounts.
        if (f == GridFormat::Fixed || f == GridFormat::Standard)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

QVariant RecordsetGrid::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(columns_.size()))
        return columns_[size_t(section)].caption;
    return QAbstractTableModel::headerData(section, o, role);
}

}  // namespace cashdesk
