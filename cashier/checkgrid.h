#pragma once
// The check grid `perech` without its window: the rows of the open check's
// recordset and the empty row for a new line under them, the current cell,
// the permission to edit, a pending new row, and the grid's events raised in
// the order a data grid raises them. The window shows it through Qt's view;
// tests drive it directly.
#include "platform/db/recordset.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <map>
#include <vector>

namespace cashier {

// One column of the check grid, in the grid's order.
struct PerechColumn {
    QString field;         // data field of `list`; empty for the computed "Сумма"
    QString caption;
    QString footer;        // design footer text
    QString numberFormat;  // "Standard" for amounts, else empty
    bool visible;
};
const std::vector<PerechColumn>& perechColumns();
// Index of a column by data field (the computed one by its caption), -1 when none.
int perechColumnIndex(const QString& fieldOrCaption);

// The handlers of the grid's events. A cancel flag starts False.
class CheckGridEvents {
public:
    virtual ~CheckGridEvents() = default;
    virtual void BeforeColEdit(int colIndex, bool& cancel) {}
    virtual void BeforeColUpdate(int colIndex, const QVariant& oldValue, bool& cancel) {}
    virtual void AfterColUpdate(int colIndex) {}
    virtual void BeforeUpdate(bool& cancel) {}
    virtual void AfterUpdate() {}
    virtual void BeforeDelete(bool& cancel) {}
    virtual void AfterDelete() {}
    virtual void RowColChange(int lastRow, int lastCol) {}
    virtual void UnboundColumnFetch(int bookmark, int colIndex, QVariant& value) {}
    virtual void KeyUp(int keyCode, int shift) {}
};

class CheckGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CheckGrid(platform::db::Recordset& source, QObject* parent = nullptr);

    void setEvents(CheckGridEvents* events) { events_ = events; }
    platform::db::Recordset& source() { return source_; }

    // Rows shown: the recordset's rows, then the empty (or pending) new row.
    int recordCount() const { return int(rows_.size()); }
    int newRowIndex() const { return recordCount(); }

    // The current cell; setting it raises RowColChange (ends a cell edit first).
    int row() const { return row_; }
    int col() const { return col_; }
    void setRow(int row);
    void setCol(int col);
    void setCurrentCell(int row, int col);

    // Values of the current row (the pending new row on the new row).
    QVariant columnValue(int col) const;
    void setColumnValue(int col, const QVariant& value);
    QString columnText(int col) const;
    // Value of a cell by the recordset's bookmark of its row.
    QVariant cellAt(int bookmark, int col) const;
    // The recordset's bookmark of a grid row; -1 for the new row.
    int bookmarkOf(int row) const;

    bool allowUpdate() const { return allowUpdate_; }
    void setAllowUpdate(bool on);
    // A new row has been begun and not yet saved or cancelled.
    bool addNewMode() const { return addNewPending_; }

    // A cell edit: begun (BeforeColEdit; false when cancelled or not allowed),
    // the text as it stands in the cell, and its end (BeforeColUpdate, then the
    // value taken and AfterColUpdate; false when refused).
    bool beginEdit(int row, int col);
    bool editing() const { return editing_; }
    QString editText() const { return editValue_.toString(); }
    void setEditText(const QString& text);
    bool commitEdit();
    void cancelEdit();
    // Begins, types and ends an edit in one go.
    bool typeCell(int row, int col, const QString& text);

    // Saves the current row (BeforeUpdate, write, AfterUpdate); throws when
    // the write fails, the row then staying as it was.
    void update();
    // Drops a pending new row without saving.
    void cancelAddNew();
    // Deletes the current saved row (BeforeDelete, delete, AfterDelete).
    void deleteRow();
    // Reads the recordset again and shows its rows; a pending row disappears.
    void rebind();
    // Shows the source's rows again as they stand, without reading.
    void refresh();
    // The source was read again (or opened) past the grid: refresh() shows it.
    bool stale() const;

    void keyUp(int keyCode, int shift);

    void setFooter(int col, const QString& text);
    QString footer(int col) const;

    // Qt's model.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Which cells can be edited at all: the barcode of the new row and the
    // quantity of a saved line.
    bool editable(int row, int col) const;

Q_SIGNALS:
    void currentCellChanged(int row, int col);
    void editTextReplaced(const QString& text);
    void editEnded();
    void footerChanged(int col, const QString& text);
    void allowUpdateChanged(bool on);

private:
    platform::db::Recordset& source_;
    platform::db::Recordset reader_;  // a second cursor for reading cells
    QString sql_;                     // the source's query, to open it again on the working database
    int cursorType_ = 1;
    CheckGridEvents* events_ = nullptr;
    std::vector<int> rows_;  // bookmarks of the live rows, in order
    std::vector<QVariant> pending_;
    bool addNewPending_ = false;
    int row_ = 0;
    int col_ = 0;
    bool allowUpdate_ = true;
    bool editing_ = false;
    bool committing_ = false;
    int editRow_ = -1, editCol_ = -1;
    QVariant editValue_;
    std::map<int, QString> footers_;
    int rowColDepth_ = 0;

    void reload();
    void moveSourceTo(int row);
    QString fieldOf(int col) const;
    void moveTo(int row, int col);
    QVariant cellValue(int row, int col) const;
};

}  // namespace cashier
