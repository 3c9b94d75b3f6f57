#pragma once
// A grid's rows over a recordset: bound columns read a field of the row,
// unbound columns ask a fetch function for the row of a bookmark. Amounts
// show in the grid's named formats "Fixed" and "Standard".
#include "platform/db/recordset.h"

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <vector>

namespace cashdesk {

enum class GridFormat { General, Fixed, Standard, Date, Time, Boolean };

struct GridColumn {
    QString caption;
    QString field;  // empty: unbound
    GridFormat format = GridFormat::General;
};

// How a grid shows one value in a format.
QString gridText(const QVariant& value, GridFormat format);

class RecordsetGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    // Text of an unbound column for the row of a bookmark, read through the clone.
    using UnboundFetch = std::function<QString(int column, const platform::db::Recordset& row)>;

    explicit RecordsetGrid(std::vector<GridColumn> columns, QObject* parent = nullptr);

    // The grid's data source; a clone is taken for the unbound columns.
    void setDataSource(const platform::db::Recordset& data);
    const platform::db::Recordset& dataSource() const { return data_; }
    void setUnboundFetch(UnboundFetch f) { fetch_ = std::move(f); }
    const std::vector<GridColumn>& columns() const { return columns_; }

    // The stored value of a bound column (Null for unbound ones).
    QVariant value(int row, int column) const;
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    std::vector<GridColumn> columns_;
    platform::db::Recordset data_;
    mutable platform::db::Recordset clone_;
    UnboundFetch fetch_;
    int rows_ = 0;
};

}  // namespace cashdesk
