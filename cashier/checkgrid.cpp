/*
 * Presents the open check's recordset as a Qt table model with one extra empty row at the bottom,
 * and raises the grid events around each change. Cells are read through reader_, a clone with its
 * own cursor, while writes go through source_. A cell edit runs beginEdit, setEditText,
 * commitEdit; the value taken lands in pending_ on the new row or in source_ on a saved one, and
 * update() writes it. rows_ maps grid rows to bookmarks and must be rebuilt by reload() whenever
 * the recordset's rows change, between the model's begin and end calls.
 */
#include "cashier/checkgrid.h"

#include "core/errortrap.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "platform/text/numfmt.h"

namespace cashier {

namespace EditMode = platform::db::EditMode;

// The position in this list is the column number used by the model, by pending_ and by the events,
// so inserting or moving an entry shifts them all. The computed sum has an empty field name, which
// is how the rest of the code recognises it.
const std::vector<PerechColumn>& perechColumns() {
    static const std::vector<PerechColumn> columns = {
        {"list_number", "list_number", "", "", false},
        {"tovar_bar_code", "Штрих-код", "", "", true},
        {"tovar_name", "Товар", "", "", true},
        {"izmer_name", "Ед. Изм.", "", "", true},
        {"kol", "Кол-во", "", "", true},
        {"cena_rozn", "Цена", "Итого", "Standard", true},
        {"reestr_number", "reestr_number", "", "", false},
        {"tovar_code_number", "tovar_code_number", "", "", false},
        {"", "Сумма", "", "Standard", true},
        {"point_number", "point_number", "", "", false},
    };
    return columns;
}

// Case is ignored. The caption counts only for the column without a field, so "kol" gives 4 and
// "Сумма" gives 8, while the caption "Цена" gives -1.
int perechColumnIndex(const QString& fieldOrCaption) {
    const auto& columns = perechColumns();
    for (int i = 0; i < int(columns.size()); ++i) {
        const QString& key = columns[i].field.isEmpty() ? columns[i].caption : columns[i].field;
        if (key.compare(fieldOrCaption, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

namespace {
// Looked up by name, so that reordering perechColumns() doesn't break the edit rules. The list is
// a static inside its function and therefore already built when these initialisers run.
const int kBarcode = perechColumnIndex(QStringLiteral("tovar_bar_code"));
const int kKol = perechColumnIndex(QStringLiteral("kol"));
}  // namespace

CheckGrid::CheckGrid(platform::db::Recordset& source, QObject* parent) : QAbstractTableModel(parent), source_(source) {
    pending_.assign(perechColumns().size(), QVariant());
    col_ = kBarcode;  // the first column shown
    reload();
}

// With a closed source the grid keeps only its new row, while sql_ and cursorType_ hold the last
// known query, which rebind() needs to open it again. The walk uses the clone, leaving the
// source's cursor where it is.
void CheckGrid::reload() {
    rows_.clear();
    if (!source_.isOpen()) return;
    sql_ = source_.source();
    cursorType_ = source_.cursorType();
    reader_ = source_.clone();
    if (reader_.recordCount() == 0) return;
    for (reader_.moveFirst(); !reader_.eof(); reader_.moveNext()) rows_.push_back(reader_.bookmark());
}

// An empty result means either the computed column or a column out of range; callers treat both as
// having no data field.
QString CheckGrid::fieldOf(int col) const {
    const auto& columns = perechColumns();
    return col >= 0 && col < int(columns.size()) ? columns[col].field : QString();
}

int CheckGrid::bookmarkOf(int row) const { return row >= 0 && row < recordCount() ? rows_[row] : -1; }

// Only reader_'s position changes here, hence the const_cast in a const method. Values not yet
// written exist in source_ alone, so the row in edit is read from there.
QVariant CheckGrid::cellAt(int bookmark, int col) const {
    const QString field = fieldOf(col);
    if (field.isEmpty() || bookmark < 0) return {};
    auto& reader = const_cast<platform::db::Recordset&>(reader_);
    reader.setBookmark(bookmark);
    // The row being edited shows the values typed into it.
    if (source_.editMode() == EditMode::InProgress && source_.bookmark() == bookmark) return source_.value(field);
    return reader.value(field);
}

// The new row has values only once it has been begun; until then each of its cells is null. The
// computed column is asked of the event handler at each read and stays null without one.
QVariant CheckGrid::cellValue(int row, int col) const {
    if (row == newRowIndex()) return addNewPending_ ? pending_[col] : QVariant();
    const int b = bookmarkOf(row);
    if (b < 0) return {};
    if (fieldOf(col).isEmpty()) {
        QVariant v;
        if (events_) events_->UnboundColumnFetch(b, col, v);
        return v;
    }
    return cellAt(b, col);
}

// A source already standing on this row with an edit in progress is left alone, so several columns
// can be set one after another before update() writes them.
void CheckGrid::moveSourceTo(int row) {
    const int b = bookmarkOf(row);
    if (b >= 0 && (source_.editMode() == EditMode::None || source_.bookmark() != b)) source_.setBookmark(b);
}

// During a cell edit this gives the text being typed, not the stored value, so a BeforeColUpdate
// handler can check the new input and compare it with oldValue.
QVariant CheckGrid::columnValue(int col) const {
    if (editing_ && row_ == editRow_ && col == editCol_) return editValue_;
    return cellValue(row_, col);
}

QString CheckGrid::columnText(int col) const { return columnValue(col).toString(); }

// Called from BeforeColUpdate, while the cell is still in edit, this replaces the typed text, and
// commitEdit() then takes the replacement. Otherwise the value goes to the pending row or into the
// source's edit buffer; neither is saved until update().
void CheckGrid::setColumnValue(int col, const QVariant& value) {
    if (editing_ && row_ == editRow_ && col == editCol_) {
        editValue_ = value;
        Q_EMIT editTextReplaced(value.toString());
        return;
    }
    if (row_ == newRowIndex()) {
        addNewPending_ = true;
        pending_[col] = value;
    } else {
        moveSourceTo(row_);
        source_.setValue(fieldOf(col), value);
    }
    Q_EMIT dataChanged(index(row_, 0), index(row_, columnCount() - 1));
}

void CheckGrid::setAllowUpdate(bool on) {
    if (allowUpdate_ == on) return;
    allowUpdate_ = on;
    Q_EMIT allowUpdateChanged(on);
}

bool CheckGrid::editable(int row, int col) const {
    if (row == newRowIndex()) return col == kBarcode;
    return row >= 0 && row < recordCount() && col == kKol;
}

// Leaving the cell ends its edit first; the move starts from wherever that left the cursor.
void CheckGrid::setRow(int row) {
    if (editing_) commitEdit();
    moveTo(row, col_);
}
void CheckGrid::setCol(int col) {
    if (editing_) commitEdit();
    moveTo(row_, col);
}

void CheckGrid::setCurrentCell(int row, int col) {
    if (editing_ && (row != editRow_ || col != editCol_)) commitEdit();
    moveTo(row, col);
}

// Positions are clamped rather than refused: with 3 saved lines rows run from 0 to 3, and a
// request for row 10 lands on 3.
void CheckGrid::moveTo(int row, int col) {
    row = std::clamp(row, 0, newRowIndex());
    col = std::clamp(col, 0, columnCount() - 1);
    if (row == row_ && col == col_) return;
    const int lastRow = row_, lastCol = col_;
    // Leaving a new row that was begun and never saved drops it.
    if (addNewPending_ && lastRow == newRowIndex() && row != lastRow) cancelAddNew();
    row_ = row;
    col_ = col;
    Q_EMIT currentCellChanged(row_, col_);
    // A RowColChange handler may move the cursor again and so come back here. At most four events
    // nest; a deeper move still takes place and is signalled to the view, but raises no event.
    if (events_ && rowColDepth_ < 4) {
        ++rowColDepth_;
        events_->RowColChange(lastRow, lastCol);
        --rowColDepth_;
    }
}

// Beginning the edit already open is a success and raises no second BeforeColEdit. An edit open in
// another cell is committed first, by setCurrentCell().
bool CheckGrid::beginEdit(int row, int col) {
    if (editing_ && row == editRow_ && col == editCol_) return true;
    setCurrentCell(row, col);
    // The cursor rules may have moved it off the cell asked for.
    if (row_ != row || col_ != col || !allowUpdate_ || !editable(row_, col_)) return false;
    bool cancel = false;
    if (events_) events_->BeforeColEdit(col_, cancel);
    // The permission is checked again because the handler just called may have withdrawn it.
    if (cancel || !allowUpdate_) return false;
    editing_ = true;
    editRow_ = row_;
    editCol_ = col_;
    editValue_ = cellValue(row_, col_).toString();
    return true;
}

void CheckGrid::setEditText(const QString& text) {
    if (editing_) editValue_ = text;
}

// Drops the typed text without events or a write; a new row already begun stays pending.
void CheckGrid::cancelEdit() {
    if (!editing_) return;
    editing_ = false;
    Q_EMIT editEnded();
}

bool CheckGrid::commitEdit() {
    // An Enter that reaches the cell while its value is being checked ends nothing.
    if (!editing_ || committing_) return false;
    // Handlers called below may move the cursor, which calls commitEdit() again; the flag makes
    // that inner call return at once. Done clears it on each way out, exceptions included.
    committing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{committing_};
    const int col = editCol_;
    const QVariant old = cellValue(editRow_, col);
    // The new row is begun before BeforeColUpdate, so that the handler already sees addNewMode().
    // If the handler refuses the value, the row stays begun until it is cancelled or left.
    if (editRow_ == newRowIndex() && !addNewPending_) {
        addNewPending_ = true;
        pending_.assign(perechColumns().size(), QVariant());
    }
    bool cancel = false;
    if (events_) events_->BeforeColUpdate(col, old, cancel);
    // Read only after the handler, which may have replaced the text. editing_ must be off before
    // setColumnValue() below, or the value would go back into editValue_ instead of into the row.
    const QVariant taken = editValue_;
    editing_ = false;
    Q_EMIT editEnded();
    if (cancel) {
        Q_EMIT dataChanged(index(editRow_, 0), index(editRow_, columnCount() - 1));
        return false;
    }
    setColumnValue(col, taken);
    if (events_) events_->AfterColUpdate(col);
    // A saved line is saved again as soon as its cell is taken.
    if (row_ < recordCount() && source_.editMode() == EditMode::InProgress) {
        try {
            update();
        } catch (const platform::Error& e) {
            core::ShowError(e);
        }
    }
    return true;
}

bool CheckGrid::typeCell(int row, int col, const QString& text) {
    if (!beginEdit(row, col)) return false;
    editValue_ = text;
    return commitEdit();
}

void CheckGrid::update() {
    bool cancel = false;
    if (events_) events_->BeforeUpdate(cancel);
    if (cancel) return;
    if (row_ == newRowIndex()) {
        if (!addNewPending_) return;
        // Null values are skipped, and list_number is never written. On failure the half-made
        // record is dropped but pending_ is kept, so the row can be corrected and saved again.
        try {
            source_.addNew();
            const auto& columns = perechColumns();
            for (int i = 0; i < int(columns.size()); ++i)
                if (!columns[i].field.isEmpty() && columns[i].field != QLatin1String("list_number") &&
                    !pending_[i].isNull())
                    source_.setValue(columns[i].field, pending_[i]);
            source_.update();
        } catch (...) {
            source_.cancelUpdate();
            throw;
        }
        // The pending row becomes a line and a new empty row comes under it.
        const int saved = newRowIndex();
        // With 3 lines the pending row is 3, so row 4 is announced as inserted; after reload() row
        // 3 is the saved line and 4 the empty one. Qt needs the count to change between the begin
        // and end calls.
        beginInsertRows(QModelIndex(), saved + 1, saved + 1);
        addNewPending_ = false;
        pending_.assign(perechColumns().size(), QVariant());
        reload();
        endInsertRows();
        Q_EMIT dataChanged(index(saved, 0), index(saved, columnCount() - 1));
    } else {
        moveSourceTo(row_);
        // Nothing was changed on this line, so there is no write and no AfterUpdate.
        if (source_.editMode() == EditMode::None) return;
        try {
            source_.update();
        } catch (...) {
            source_.cancelUpdate();
            Q_EMIT dataChanged(index(row_, 0), index(row_, columnCount() - 1));
            throw;
        }
        Q_EMIT dataChanged(index(row_, 0), index(row_, columnCount() - 1));
    }
    if (events_) events_->AfterUpdate();
}

void CheckGrid::cancelAddNew() {
    if (!addNewPending_) return;
    addNewPending_ = false;
    pending_.assign(perechColumns().size(), QVariant());
    Q_EMIT dataChanged(index(newRowIndex(), 0), index(newRowIndex(), columnCount() - 1));
}

// The new row can't be deleted this way; cancelAddNew() drops it. The row number stays, so the
// cursor comes to stand on the following line, or on the new row after the last line is deleted.
void CheckGrid::deleteRow() {
    if (row_ >= recordCount()) return;
    bool cancel = false;
    if (events_) events_->BeforeDelete(cancel);
    if (cancel) return;
    try {
        // Unsaved changes of a row are given up before the cursor moves to the one to delete.
        if (source_.editMode() != EditMode::None) source_.cancelUpdate();
        moveSourceTo(row_);
        source_.deleteCurrent();
    } catch (const platform::Error& e) {
        core::ShowError(e);
        return;
    }
    beginResetModel();
    reload();
    endResetModel();
    row_ = std::min(row_, newRowIndex());
    Q_EMIT currentCellChanged(row_, col_);
    if (events_) events_->AfterDelete();
}

void CheckGrid::rebind() {
    beginResetModel();
    editing_ = false;
    addNewPending_ = false;
    pending_.assign(perechColumns().size(), QVariant());
    // A failure is held back until the model reset is closed and the view has been told, then
    // thrown to the caller. Without that the view would be left inside an unfinished reset.
    std::exception_ptr failure;
    try {
        if (source_.isOpen()) {
            if (source_.editMode() != EditMode::None) source_.cancelUpdate();
            source_.requery();
        } else if (!sql_.isEmpty()) {
            // A read that failed before left the source closed: open it again.
            source_ = core::OpenRecordset(sql_, core::LocalConnection(), cursorType_, 3, 3);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    reload();
    endResetModel();
    row_ = std::min(row_, newRowIndex());
    Q_EMIT editEnded();
    Q_EMIT currentCellChanged(row_, col_);
    if (failure) std::rethrow_exception(failure);
}

// Unlike rebind(), this clears neither a pending new row nor an open cell edit.
void CheckGrid::refresh() {
    beginResetModel();
    reload();
    endResetModel();
    row_ = std::min(row_, newRowIndex());
    Q_EMIT currentCellChanged(row_, col_);
}

bool CheckGrid::stale() const { return source_.isOpen() && !source_.sameRows(reader_); }

void CheckGrid::keyUp(int keyCode, int shift) {
    if (events_) events_->KeyUp(keyCode, shift);
}

void CheckGrid::setFooter(int col, const QString& text) {
    footers_[col] = text;
    Q_EMIT footerChanged(col, text);
}

// A text given by setFooter() wins, even an empty one; otherwise the column's design footer is
// used.
QString CheckGrid::footer(int col) const {
    auto it = footers_.find(col);
    if (it != footers_.end()) return it->second;
    const auto& columns = perechColumns();
    return col >= 0 && col < int(columns.size()) ? columns[col].footer : QString();
}

int CheckGrid::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : recordCount() + 1; }

int CheckGrid::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(perechColumns().size());
}

QVariant CheckGrid::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    QVariant v;
    // Qt calls this while painting, so a failed read gives an empty cell instead of an exception
    // passing through the view.
    try {
        v = cellValue(index.row(), index.column());
    } catch (const platform::Error&) {
        return {};
    }
    if (role == Qt::EditRole || v.isNull()) return v.isNull() ? QVariant(QString()) : QVariant(v.toString());
    const PerechColumn& c = perechColumns()[index.column()];
    if (c.numberFormat == QLatin1String("Standard")) return platform::text::gridStandard(v.toDouble());
    if (c.field == QLatin1String("kol")) return platform::text::general(v.toDouble());
    return v.toString();
}

QVariant CheckGrid::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal)
        return section >= 0 && section < columnCount() ? QVariant(perechColumns()[section].caption) : QVariant();
    return {};
}

// Uses the same permission and cell rule as beginEdit(), but without asking BeforeColEdit, which
// can still refuse.
Qt::ItemFlags CheckGrid::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.isValid() && allowUpdate_ && editable(index.row(), index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool CheckGrid::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    // Only the edit begun through beginEdit is taken.
    if (!editing_ || index.row() != editRow_ || index.column() != editCol_) return false;
    // Text from the view's editor goes through commitEdit(), so it raises the same events as
    // typeCell().
    editValue_ = value.toString();
    return commitEdit();
}

}  // namespace cashier
