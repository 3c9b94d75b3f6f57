/*
 * Holds a query's whole result in memory as an editable snapshot and writes changed rows back to
 * the one table they came from. open() fills a RowStore with typed cells, from SQLite or through
 * the server link, and take() makes the finished Data current. Edits gather in editBuffer_ and
 * dirty_ until update() sends the SQL and then stores the row; moving to another row does this by
 * itself. Clones share one Data, rows and deletions included, while position and edit state belong
 * to each Recordset. Rows are never removed from the store, only marked deleted, so a row's index
 * stays good as long as its Data lives.
 */
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

#include "platform/db/odbc.h"
#include "platform/db/values.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::db {

using detail::Cell;
using detail::Kind;
using detail::Raw;
using detail::noCurrentRecord;

namespace {

// The cast through int makes the code negative, as callers of ADO know it: 0x80040E38 becomes
// -2147217864. Cast straight to a 64-bit long it would stay positive and compare unequal.
const long kRowNotLocated = static_cast<long>(static_cast<int>(0x80040E38u));
const long kNoKeyInfo = static_cast<long>(static_cast<int>(0x80040E21u));

Error noKeyInfo() {
    return Error(kNoKeyInfo, QStringLiteral("Недостаточно сведений о ключевых столбцах для обновления."));
}
Error rowNotLocated() {
    return Error(kRowNotLocated,
                 QStringLiteral("Не удается найти строку для обновления. Возможно, значения были изменены."));
}

// The snapshot's rows: `stride` cells a row, in blocks that never move
// once full, so the store grows without copying what it holds and with at
// most one block to spare; text and bytes in chunks beside them.
class RowStore {
public:
    // Pointers to a new row's cells. They hold until the next append(), which may grow the block
    // and so move it; keep() does not disturb them.
    struct RowCells {
        Kind* kinds;
        std::uint64_t* bits;
    };

    explicit RowStore(int stride = 0) : stride_(stride) {}

    int size() const { return rows_; }

    // A new row; the caller fills every cell.
    RowCells append() {
        // The first block starts at 8 rows and doubles when full: row 8 grows it to 16, and so on
        // up to 2048. Row 2048 has in == 0 and block number 1, which does not exist yet, so a
        // second block is added, at full size from the start.
        const int in = rows_ & kMask;
        if (in == 0 && static_cast<size_t>(rows_ >> kShift) == blocks_.size())
            blocks_.push_back(Block(stride_, blocks_.empty() ? kFirstRows : kBlockRows));
        Block& b = blocks_.back();
        if (in == b.capacity) b.grow(stride_, b.capacity * 2);
        deleted_.push_back(false);
        ++rows_;
        const size_t at = static_cast<size_t>(in) * stride_;
        return {b.kinds.get() + at, b.bits.get() + at};
    }
    // Every cell begins as Null, since append() leaves the memory uninitialised and a caller here
    // may fill only some of the cells.
    int appendNull() {
        RowCells r = append();
        std::fill_n(r.kinds, stride_, Kind::Null);
        std::fill_n(r.bits, stride_, 0);
        return rows_ - 1;
    }

    // The high bits of the row choose the block and the low 11 bits the place in it: row 2050 is
    // row 2 of block 1. Neither index is checked; callers keep them in range.
    Cell get(int row, int col) const {
        const Block& b = blocks_[row >> kShift];
        const size_t at = static_cast<size_t>(row & kMask) * stride_ + col;
        return Cell{b.kinds[at], b.bits[at]};
    }
    void set(int row, int col, Cell c) {
        Block& b = blocks_[row >> kShift];
        const size_t at = static_cast<size_t>(row & kMask) * stride_ + col;
        b.kinds[at] = c.kind;
        b.bits[at] = c.bits;
    }

    bool deleted(int row) const { return deleted_[row]; }
    void setDeleted(int row) { deleted_[row] = true; }

    // Keeps a copy of text or bytes after its length; the cell's bits.
    std::uint64_t keep(const char* p, int n) {
        if (!p) return 0;  // no bytes at all, as the engine gives an empty blob
        const size_t need = sizeof(std::uint32_t) + static_cast<size_t>(n);
        char* at;
        // Anything over 16 KB gets a chunk of its own, so the room left in the current shared
        // chunk stays usable for the next small value.
        if (need > kChunkBytes / 4) {
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(need));
            at = chunks_.back().get();
        } else {
            // The rest of the old chunk is given up and the next is twice as large: 256 bytes
            // first, then 512, up to 64 KB. Chunks are freed only with the store, so addresses
            // already held in cells stay good, and so do the bytes of values since overwritten.
            if (need > left_) {
                chunkBytes_ = std::max(need, std::min(kChunkBytes, chunkBytes_ * 2));
                chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunkBytes_));
                free_ = chunks_.back().get();
                left_ = chunkBytes_;
            }
            at = free_;
            free_ += need;
            left_ -= need;
        }
        // Values are packed without alignment, so the length is written and read back with memcpy,
        // not through a uint32 pointer.
        const auto len = static_cast<std::uint32_t>(n);
        std::memcpy(at, &len, sizeof len);
        std::memcpy(at + sizeof len, p, static_cast<size_t>(n));
        return reinterpret_cast<std::uintptr_t>(at);
    }
    // Undoes keep(): the result points into the chunk and copies nothing, so it must not outlive
    // the store. Zero bits give a value of the right type with no bytes set.
    static Raw kept(int type, std::uint64_t bits) {
        Raw r;
        r.type = type;
        if (!bits) return r;
        const char* at = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(bits));
        std::uint32_t len;
        std::memcpy(&len, at, sizeof len);
        r.p = at + sizeof len;
        r.n = static_cast<int>(len);
        return r;
    }

    // Values that no compact cell holds exactly (an edit may set any).
    std::vector<QVariant> others;

private:
    static constexpr int kShift = 11;
    static constexpr int kBlockRows = 1 << kShift;
    static constexpr int kMask = kBlockRows - 1;
    static constexpr int kFirstRows = 8;  // most snapshots hold a row or a few
    static constexpr size_t kChunkBytes = 64 * 1024;

    struct Block {
        std::unique_ptr<Kind[]> kinds;
        std::unique_ptr<std::uint64_t[]> bits;
        int capacity = 0;

        Block(int stride, int rows)
            : kinds(std::make_unique_for_overwrite<Kind[]>(static_cast<size_t>(stride) * rows)),
              bits(std::make_unique_for_overwrite<std::uint64_t[]>(static_cast<size_t>(stride) * rows)),
              capacity(rows) {}
        void grow(int stride, int rows) {
            Block b(stride, rows);
            const size_t used = static_cast<size_t>(stride) * capacity;
            std::copy_n(kinds.get(), used, b.kinds.get());
            std::copy_n(bits.get(), used, b.bits.get());
            *this = std::move(b);
        }
    };

    int stride_;
    int rows_ = 0;
    std::vector<Block> blocks_;
    std::vector<bool> deleted_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;
    size_t left_ = 0;
    size_t chunkBytes_ = 128;
};

// A kept value in the engine's terms, as an expression column is typed from.
Raw rawOf(Cell c) {
    switch (c.kind) {
    case Kind::Long: {
        Raw r;
        r.type = SQLITE_INTEGER;
        r.i = static_cast<std::int64_t>(c.bits);
        return r;
    }
    case Kind::Double: {
        Raw r;
        r.type = SQLITE_FLOAT;
        r.d = std::bit_cast<double>(c.bits);
        return r;
    }
    case Kind::Text: return RowStore::kept(SQLITE_TEXT, c.bits);
    case Kind::Blob: return RowStore::kept(SQLITE_BLOB, c.bits);
    default: return Raw{};
    }
}

// Quotes a name for SQL and doubles the quotes inside it: a"b becomes "a""b".
QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

}  // namespace

// What one opened query holds. Clones keep it through a shared_ptr, so close() and requery()
// replace their own pointer and do not clear the object.
struct Recordset::Data {
    bool open = false;
    Connection* conn = nullptr;
    QString sql;
    QVariantList params;
    detail::Columns columns;
    std::vector<bool> fromTable;  // the field is a column of `table`
    QString table;                // the one source table, when there is one
    int keyIndex = -1;            // the field that is the table's integer key
    // A row of a table without a key is found again through its values as
    // stored (cells width()..2*width()-1) and then its rowid (the last cell).
    bool keepRaw = false;
    RowStore rows;
    // Rows not deleted. rows.size() counts the deleted ones too, so it bounds positions, while
    // this one answers how many records there are.
    int live = 0;

    int width() const { return columns.size(); }
    int rowidCell() const { return 2 * width(); }

    // Turns a cell back into a QVariant. Text and Blob bits are an address from keep(), Variant
    // bits an index into `others`; the remaining kinds carry the value in the bits themselves.
    QVariant value(int row, int col) const {
        Cell c = rows.get(row, col);
        switch (c.kind) {
        case Kind::Text: return detail::variantOf(c, RowStore::kept(SQLITE_TEXT, c.bits));
        case Kind::Blob: return detail::variantOf(c, RowStore::kept(SQLITE_BLOB, c.bits));
        case Kind::Variant: return rows.others[c.bits];
        default: return detail::scalarVariant(c);
        }
    }
    std::vector<QVariant> values(int row) const {
        std::vector<QVariant> v(width());
        for (int i = 0; i < width(); ++i) v[i] = value(row, i);
        return v;
    }
    // Tries the compact forms in turn: a scalar, then UTF-8 text, then bytes. A string with a lone
    // surrogate would not survive the trip through UTF-8, so it goes to `others` unchanged, as do
    // null strings and byte arrays that scalarCell() did not take.
    void store(int row, int col, const QVariant& v) {
        if (auto c = detail::scalarCell(v)) return rows.set(row, col, *c);
        if (v.typeId() == QMetaType::QString) {
            QString s = v.toString();
            if (!s.isNull() && s.isValidUtf16()) {
                QByteArray u = s.toUtf8();
                return rows.set(row, col, Cell{Kind::Text, rows.keep(u.constData(), static_cast<int>(u.size()))});
            }
        } else if (v.typeId() == QMetaType::QByteArray) {
            QByteArray b = v.toByteArray();
            if (!b.isNull()) return rows.set(row, col, Cell{Kind::Blob, rows.keep(b.constData(), static_cast<int>(b.size()))});
        }
        rows.others.push_back(v);
        rows.set(row, col, Cell{Kind::Variant, rows.others.size() - 1});
    }
    void store(int row, const std::vector<QVariant>& v) {
        for (int i = 0; i < width(); ++i) store(row, i, v[i]);
    }
};

Recordset::Recordset() : d_(std::make_shared<Data>()) {}

void Recordset::setCursorType(int t) {
    if (t < -1 || t > 3) throw Error(errnum::ARGUMENT_WRONG, QStringLiteral("Недопустимый тип курсора: %1").arg(t));
    cursorType_ = t;
}
void Recordset::setCursorLocation(int l) {
    if (l < 1 || l > 3) throw Error(errnum::ARGUMENT_WRONG, QStringLiteral("Недопустимое размещение курсора: %1").arg(l));
    cursorLocation_ = l;
}
void Recordset::setLockType(int l) {
    if (l < -1 || l > 4) throw Error(errnum::ARGUMENT_WRONG, QStringLiteral("Недопустимый тип блокировки: %1").arg(l));
    lockType_ = l;
}
int Recordset::cursorType() const { return cursorType_; }
int Recordset::cursorLocation() const { return cursorLocation_; }
int Recordset::lockType() const { return lockType_; }

// Every read of a snapshot's rows comes through here.
void Recordset::open(const QString& sql, Connection& conn, const QVariantList& params) {
    if (d_->open) throw detail::objectOpen();
    if (conn.server()) return openOnServer(sql, conn, params);
    detail::Statement st = detail::prepareQuery(conn, sql, params);

    auto data = std::make_shared<Data>();
    data->columns = detail::describeColumns(st);
    const int n = data->width();
    // The snapshot can be written back only when every field that names a table names the same
    // one. Expressions name none and do not count against it. Fields of two tables leave `table`
    // empty, and addNew() and deleteCurrent() then refuse.
    QString table;
    bool single = true;
    for (const detail::Column& c : data->columns.list) {
        if (c.info.table.isEmpty()) continue;
        if (table.isEmpty()) table = c.info.table;
        else if (table.compare(c.info.table, Qt::CaseInsensitive) != 0) single = false;
    }
    if (single && !table.isEmpty()) {
        data->table = table;
        QByteArray tb = table.toUtf8();
        for (int i = 0; i < n; ++i) {
            const FieldInfo& f = data->columns.list[i].info;
            bool mine = !f.table.isEmpty();
            data->fromTable.push_back(mine);
            // The first matching key field wins. It must be part of the primary key and declared
            // exactly INTEGER, in any case: INT does not count, and such a table is handled as one
            // without a key.
            if (!mine || data->keyIndex >= 0) continue;
            const char* type = nullptr;
            int notNull = 0, pk = 0, autoinc = 0;
            QByteArray col = f.column.toUtf8();
            if (sqlite3_table_column_metadata(conn.handle(), nullptr, tb.constData(), col.constData(), &type, nullptr,
                                              &notNull, &pk, &autoinc) == SQLITE_OK &&
                pk && type && QByteArray(type).toUpper() == "INTEGER")
                data->keyIndex = i;
        }
    } else {
        data->fromTable.assign(n, false);
    }
    const bool keepRaw = data->keepRaw = !data->table.isEmpty() && data->keyIndex < 0;

    // Values are typed as they are read, straight from the engine's bytes;
    // expression columns are kept as stored until their values tell the type.
    RowStore& rows = data->rows = RowStore(keepRaw ? 2 * n + 1 : n);
    std::vector<int> types(n);
    std::vector<char> wantDateTime(n);
    for (int i = 0; i < n; ++i) {
        types[i] = data->columns.list[i].info.type;
        wantDateTime[i] = data->columns.list[i].wantDateTime;
    }
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        RowStore::RowCells r = rows.append();
        for (int i = 0; i < n; ++i) {
            const Raw raw = detail::rawAt(st.get(), i);
            Cell c = detail::typedCell(raw, types[i], wantDateTime[i]);
            if (c.kind == Kind::Text || c.kind == Kind::Blob) c.bits = rows.keep(raw.p, raw.n);
            r.kinds[i] = c.kind;
            r.bits[i] = c.bits;
            if (!keepRaw) continue;
            Cell s = detail::typedCell(raw, FieldType::Empty, false);
            // When both cells are text, or both bytes, they share one kept copy. If typing changed
            // the kind, the stored form needs a copy of its own.
            if (s.kind == Kind::Text || s.kind == Kind::Blob) s.bits = s.kind == c.kind ? c.bits : rows.keep(raw.p, raw.n);
            r.kinds[n + i] = s.kind;
            r.bits[n + i] = s.bits;
        }
        if (keepRaw) {
            // The rowid is left unknown here; locateCurrent() looks it up only if the row is ever
            // written.
            r.kinds[2 * n] = Kind::Null;
            r.bits[2 * n] = 0;
        }
    }
    // Tested before take(), so rows cut short by an engine error are not passed on as a finished
    // result.
    if (rc != SQLITE_DONE) conn.failFromEngine();

    for (int i = 0; i < n; ++i) {
        // `types` still holds what was known before reading, so Empty marks the expression
        // columns. The first value that is not Null decides the type; with no rows or only Nulls
        // it is VarWChar.
        if (types[i] != FieldType::Empty) continue;
        int type = FieldType::VarWChar;
        for (int r = 0; r < rows.size(); ++r)
            if (Cell c = rows.get(r, i); c.kind != Kind::Null) {
                type = detail::typeFromValue(rawOf(c));
                break;
            }
        data->columns.list[i].info.type = type;
        // The whole column is then typed again from its stored form. Text and bytes keep the
        // address they have, so nothing is copied.
        for (int r = 0; r < rows.size(); ++r) {
            Cell c = rows.get(r, i);
            Cell t = detail::typedCell(rawOf(c), type, false);
            if (t.kind == Kind::Text || t.kind == Kind::Blob) t.bits = c.bits;
            rows.set(r, i, t);
        }
    }
    data->live = rows.size();
    take(std::move(data), conn, sql, params);
}

// The one place where a snapshot becomes open. The data arrives complete and replaces d_ in one
// step. Position 0 is right for an empty result too, because bof() and eof() both look at the live
// count first.
void Recordset::take(std::shared_ptr<Data> data, Connection& conn, const QString& sql, const QVariantList& params) {
    data->conn = &conn;
    data->sql = sql;
    data->params = params;
    data->open = true;
    d_ = std::move(data);
    pos_ = 0;
    editMode_ = EditMode::None;
}

// The server's rows, typed by the driver; writes go back through the one
// source table's whole-number key.
void Recordset::openOnServer(const QString& sql, Connection& conn, const QVariantList& params) {
    conn.beginOperation();
    OdbcLink& link = *conn.server();
    ServerRows r = link.query(sql, params);
    auto data = std::make_shared<Data>();
    const int n = static_cast<int>(r.fields.size());
    QString written;
    const QString table = singleSourceTable(sql, &written);
    QStringList columns;
    QString key;
    if (!table.isEmpty()) {
        const OdbcLink::Table& t = link.table(table, written);
        columns = t.columns;
        key = t.key;
        data->table = table;
    }
    for (int i = 0; i < n; ++i) {
        detail::Column c;
        c.info = r.fields[i];
        // A field belongs to the table when its name is among the table's columns, ignoring case.
        // Without a single source table the list is empty and no field does.
        const bool mine = columns.contains(c.info.name, Qt::CaseInsensitive);
        if (mine) {
            c.info.table = table;
            c.info.column = c.info.name;
        }
        // The key is known only if the query selected it. Without it the rows can be read, but
        // locateCurrent() refuses to update or delete them.
        if (mine && data->keyIndex < 0 && !key.isEmpty() && c.info.name.compare(key, Qt::CaseInsensitive) == 0)
            data->keyIndex = i;
        data->fromTable.push_back(mine);
        data->columns.list.push_back(std::move(c));
    }
    // No stored forms or rowid are kept for a server's rows, so keepRaw stays false and a row has
    // just its n cells.
    data->rows = RowStore(n);
    for (const std::vector<QVariant>& row : r.rows) data->store(data->rows.appendNull(), row);
    data->live = data->rows.size();
    take(std::move(data), conn, sql, params);
}

void Recordset::close() {
    requireOpen();
    d_ = std::make_shared<Data>();
    editMode_ = EditMode::None;
    pos_ = 0;
}

bool Recordset::isOpen() const { return d_->open; }

void Recordset::requery() {
    requireOpen();
    // Copied out first, since replacing d_ may destroy the Data they live in. The fresh Data is
    // needed because open() refuses one already open; if the query then fails, the recordset is
    // left closed.
    Connection* c = d_->conn;
    QString sql = d_->sql;
    QVariantList params = d_->params;
    d_ = std::make_shared<Data>();
    editMode_ = EditMode::None;
    open(sql, *c, params);
}

void Recordset::requireOpen() const {
    if (!d_->open) throw detail::objectClosed();
}

void Recordset::requireCurrent() const {
    requireOpen();
    // A record being added has no row in the store yet, so the position says nothing about it.
    if (editMode_ == EditMode::Add) return;
    if (pos_ < 0 || pos_ >= d_->rows.size() || d_->rows.deleted(pos_)) throw noCurrentRecord();
}

bool Recordset::bof() const {
    requireOpen();
    // With no live rows both ends are reported at once, wherever the position is, even when
    // deleted rows remain in the store.
    return d_->live == 0 || pos_ < 0;
}

bool Recordset::eof() const {
    requireOpen();
    return d_->live == 0 || pos_ >= d_->rows.size();
}

int Recordset::recordCount() const {
    requireOpen();
    return d_->live;
}

// Steps over deleted rows in the given direction, 1 or -1. It stops on a live row, or at -1 or
// rows.size(), which stand for before the first and after the last.
void Recordset::skipDeleted(int step) {
    const int n = d_->rows.size();
    while (pos_ >= 0 && pos_ < n && d_->rows.deleted(pos_)) pos_ += step;
}

void Recordset::moveFirst() {
    requireOpen();
    if (editMode_ != EditMode::None) update();
    pos_ = 0;
    skipDeleted(1);
}

void Recordset::moveLast() {
    requireOpen();
    if (editMode_ != EditMode::None) update();
    pos_ = d_->rows.size() - 1;
    skipDeleted(-1);
    if (pos_ < 0) pos_ = d_->rows.size();
}

// Moving on from a deleted row is allowed (delete, move next, test EOF);
// only moving past either end fails.
void Recordset::moveNext() {
    requireOpen();
    // Saving comes first because it can move the position: after addNew() the insert makes the new
    // row current, so this call steps past it to the end.
    if (editMode_ != EditMode::None) update();
    if (pos_ >= d_->rows.size()) throw noCurrentRecord();
    ++pos_;
    skipDeleted(1);
}

void Recordset::movePrevious() {
    requireOpen();
    if (editMode_ != EditMode::None) update();
    // At the end the position is rows.size(), so stepping back from there lands on the last live
    // row. Only a position already before the first row, or an empty store, is an error.
    if (pos_ < 0 || d_->rows.size() == 0) throw noCurrentRecord();
    --pos_;
    skipDeleted(-1);
}

int Recordset::fieldCount() const {
    requireOpen();
    return d_->width();
}

QStringList Recordset::fieldNames() const {
    requireOpen();
    return d_->columns.names();
}

bool Recordset::hasField(const QString& name) const { return d_->open && d_->columns.indexOf(name) >= 0; }

FieldInfo Recordset::fieldInfo(const QString& name) const {
    requireOpen();
    return d_->columns.list[d_->columns.require(name)].info;
}

FieldInfo Recordset::fieldInfo(int index) const {
    requireOpen();
    return d_->columns.at(index).info;
}

QVariant Recordset::value(int index) const {
    requireOpen();
    d_->columns.at(index);
    // While an edit is open its buffer answers, so a value reads back as just set, before update()
    // has sent it.
    if (editMode_ != EditMode::None) return editBuffer_[index];
    requireCurrent();
    return d_->value(pos_, index);
}

QVariant Recordset::value(const QString& name) const {
    requireOpen();
    return value(d_->columns.require(name));
}

void Recordset::setValue(const QString& name, const QVariant& v) {
    requireOpen();
    int i = d_->columns.require(name);
    // The first change to a row copies all its values into the buffer and clears the dirty marks.
    // After addNew() the buffer is already there and is used as it stands.
    if (editMode_ == EditMode::None) {
        requireCurrent();
        editBuffer_ = d_->values(pos_);
        dirty_.assign(d_->width(), false);
        editMode_ = EditMode::InProgress;
    }
    // Keep the field's own type, so that a read back looks as a fresh read would.
    const detail::Column& c = d_->columns.list[i];
    // A Date field takes the value as given, with any null turned into an invalid QVariant; other
    // types go through toStored() and are typed as a read would type them.
    if (c.info.type == FieldType::Date) editBuffer_[i] = v.isNull() ? QVariant() : v;
    else editBuffer_[i] = detail::typedVariant(toStored(v), c.info.type, c.wantDateTime);
    dirty_[i] = true;
}

int Recordset::editMode() const { return editMode_; }

void Recordset::addNew() {
    requireOpen();
    if (editMode_ != EditMode::None) update();
    if (d_->table.isEmpty())
        throw noKeyInfo();
    editBuffer_.assign(d_->width(), QVariant());
    dirty_.assign(d_->width(), false);
    // The position is not touched until the insert succeeds, so cancelUpdate() leaves the
    // recordset on the row it was on.
    editMode_ = EditMode::Add;
}

// Works on a closed recordset as well, as it checks nothing. dirty_ may stay stale, since addNew()
// and setValue() reset it before it is used again.
void Recordset::cancelUpdate() {
    editMode_ = EditMode::None;
    editBuffer_.clear();
}

void Recordset::update() {
    requireOpen();
    if (editMode_ == EditMode::None) return;
    // If the write throws, the edit mode and buffer are kept, so the caller can correct a value
    // and try again, or cancel.
    if (editMode_ == EditMode::Add) insertRow();
    else updateRow();
    editMode_ = EditMode::None;
    editBuffer_.clear();
}

// Like update() for an edited row, but the caller's function does the writing and gets the changed
// table columns with their new values. A new record goes through update() and the function is not
// called. The snapshot takes the values only after it returns; if it throws, the edit stays open.
void Recordset::updateWith(const RowWriter& write) {
    requireOpen();
    if (editMode_ != EditMode::InProgress) return update();
    Data& d = *d_;
    QList<std::pair<QString, QVariant>> columns;
    for (int i = 0; i < d.width(); ++i)
        if (dirty_[i] && d.fromTable[i]) columns.append({d.columns.list[i].info.column, editBuffer_[i]});
    if (!columns.isEmpty()) write(columns);
    d.store(pos_, editBuffer_);
    editMode_ = EditMode::None;
    editBuffer_.clear();
}

// Every change a snapshot makes to its table goes through here.
int Recordset::write(const QString& sql, const QVariantList& params) { return d_->conn->execute(sql, params); }

void Recordset::insertRow() {
    Data& d = *d_;
    if (d.table.isEmpty())
        throw noKeyInfo();
    const auto& f = d.columns.list;
    QStringList cols, marks;
    QVariantList vals;
    // Only fields that were set are named, so the table's defaults fill the others. Setting Name
    // and Qty gives ("Name","Qty") VALUES (?,?); setting none gives DEFAULT VALUES. A changed
    // expression field is left out, having no column to go to.
    for (int i = 0; i < d.width(); ++i) {
        if (!dirty_[i] || !d.fromTable[i]) continue;
        cols << quoted(f[i].info.column);
        marks << QStringLiteral("?");
        vals << editBuffer_[i];
    }
    QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(d.table))
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(quoted(d.table), cols.join(u','), marks.join(u','));
    // The insert and its read-back stand or fall together: a row the snapshot
    // does not hold must not stay in the table.
    Transaction tx(*d.conn);
    write(sql, vals);
    // Read straight after the insert, before another statement on the connection can change it.
    qint64 rowid = d.conn->lastInsertId();

    // Read the new row back so that the key and the column defaults show.
    std::vector<QVariant> v = editBuffer_;
    QStringList sel;
    std::vector<int> idx;
    for (int i = 0; i < d.width(); ++i)
        if (d.fromTable[i]) {
            sel << quoted(f[i].info.column);
            idx.push_back(i);
        }
    // Stays closed for a server table whose key is not among the fields; the new row then keeps
    // the values from the edit buffer.
    Recordset back;
    if (!d.conn->server())
        back.open(QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(sel.join(u','), quoted(d.table)), *d.conn, {rowid});
    else if (d.keyIndex >= 0)  // a server table's row is found again by its key: the one set, or the one made
        back.open(QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(sel.join(u','), quoted(d.table),
                                                                     quoted(f[d.keyIndex].info.column)),
                  *d.conn, {dirty_[d.keyIndex] ? editBuffer_[d.keyIndex] : QVariant(rowid)});
    if (back.isOpen() && !back.eof()) {
        // The same table's columns: the values come back typed as this snapshot's.
        for (size_t k = 0; k < idx.size(); ++k) v[idx[k]] = back.value(static_cast<int>(k));
    }
    // Committed before the snapshot is touched, so a failure up to here rolls back the table and
    // leaves the rows, the position and the edit as they were.
    tx.commit();
    // The new row goes to the end of the store, whatever the query's order or WHERE clause would
    // say.
    int row = d.rows.appendNull();
    d.store(row, v);
    // With the rowid noted, a later update or delete of this row needs no search, and its
    // stored-form cells can stay Null.
    if (d.keepRaw) d.rows.set(row, d.rowidCell(), Cell{Kind::Long, static_cast<std::uint64_t>(rowid)});
    ++d.live;
    pos_ = row;
}

// WHERE clause that finds the current row again: by its key or, in a table
// without one, by the rowid that its original values lead to.
QString Recordset::locateCurrent(QVariantList& params) const {
    Data& d = *d_;
    const auto& f = d.columns.list;
    // The key comes from the snapshot, not the edit buffer, so the key itself can be changed:
    // setting Id from 5 to 7 sends SET "Id"=? WHERE "Id"=? with 7, then 5. Parameters are
    // appended, so the caller must have added those of SET already.
    if (d.keyIndex >= 0) {
        params << d.value(pos_, d.keyIndex);
        return quoted(f[d.keyIndex].info.column) + QStringLiteral("=?");
    }
    if (d.conn->server()) throw noKeyInfo();
    Cell rowid = d.rows.get(pos_, d.rowidCell());
    if (rowid.kind == Kind::Null) {
        QStringList conds, cols;
        QVariantList vals;
        // Compares the values as stored, since the typed ones may differ from what the table
        // holds. IS matches a Null where = would not. A column selected twice is tested once.
        for (int i = 0; i < d.width(); ++i) {
            if (!d.fromTable[i] || cols.contains(f[i].info.column, Qt::CaseInsensitive)) continue;
            cols << f[i].info.column;
            conds << quoted(f[i].info.column) + QStringLiteral(" IS ?");
            vals << d.value(pos_, d.width() + i);
        }
        // Two rows are enough to tell a unique match from an ambiguous one, hence LIMIT 2.
        Recordset probe;
        probe.open(QStringLiteral("SELECT rowid FROM %1 WHERE %2 LIMIT 2").arg(quoted(d.table), conds.join(" AND ")),
                   *d.conn, vals);
        if (probe.recordCount() == 0)
            throw rowNotLocated();
        // Two rows alike in the columns read may differ in the others: writing
        // either could change the wrong one.
        if (probe.recordCount() > 1) {
            // Opened for its column count alone, with no rows. If every column was read, the
            // matches are alike in full and the first one serves; if the table has more, the write
            // is refused.
            Recordset all;
            all.open(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quoted(d.table)), *d.conn);
            if (all.fieldCount() > cols.size())
                throw noKeyInfo();
        }
        rowid = Cell{Kind::Long, static_cast<std::uint64_t>(probe.value(0).toLongLong())};
        // Remembered because an update changes the table but not the stored-form cells: a second
        // search by them could find nothing.
        d.rows.set(pos_, d.rowidCell(), rowid);
    }
    params << static_cast<qint64>(rowid.bits);
    return QStringLiteral("rowid=?");
}

// Sends the changed table columns of the current row, then stores the whole buffer. If only
// expression fields were changed no SQL is sent and the new values live in the snapshot alone.
void Recordset::updateRow() {
    Data& d = *d_;
    QStringList sets;
    QVariantList params;
    for (int i = 0; i < d.width(); ++i) {
        if (!dirty_[i] || !d.fromTable[i]) continue;
        sets << quoted(d.columns.list[i].info.column) + QStringLiteral("=?");
        params << editBuffer_[i];
    }
    if (!sets.isEmpty()) {
        if (d.table.isEmpty())
            throw noKeyInfo();
        QString where = locateCurrent(params);
        // Zero rows changed means the row is gone or no longer matches. This is thrown before the
        // store below, so the snapshot keeps its old values.
        if (write(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quoted(d.table), sets.join(u','), where), params) == 0)
            throw rowNotLocated();
    }
    d.store(pos_, editBuffer_);
}

void Recordset::deleteCurrent() {
    requireOpen();
    // Deleting while a record is being added just drops that record; the row underneath is not
    // touched. An edit of an existing row is discarded and the row itself deleted.
    if (editMode_ == EditMode::Add) { cancelUpdate(); return; }
    cancelUpdate();
    requireCurrent();
    Data& d = *d_;
    if (d.table.isEmpty())
        throw noKeyInfo();
    QVariantList params;
    QString where = locateCurrent(params);
    if (write(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(d.table), where), params) == 0)
        throw Error(kRowNotLocated, QStringLiteral("Не удается найти строку для удаления."));
    // Marked only after the table's row is gone. The position stays on the marked row, so reading
    // it throws until the caller moves, and moveNext() reaches the row after it.
    d.rows.setDeleted(pos_);
    --d.live;
}

int Recordset::bookmark() const {
    requireCurrent();
    // A plain row index. It survives inserts and deletions of other rows, and clones can use it
    // too, but after requery() it may point to a different record.
    return pos_;
}

void Recordset::setBookmark(int b) {
    requireOpen();
    if (b < 0 || b >= d_->rows.size() || d_->rows.deleted(b))
        throw Error(errnum::ARGUMENT_WRONG, QStringLiteral("Недопустимая закладка."));
    // The bookmark is checked before the pending edit is saved, so a bad one sends nothing. The
    // position is set last because saving a new record moves it.
    if (editMode_ != EditMode::None) update();
    pos_ = b;
}

// Gives a second cursor over the same rows: changes and deletions made through one show in the
// other. An edit in progress is not carried over, and the clone starts at the first live row, not
// at this one's position.
Recordset Recordset::clone() const {
    requireOpen();
    Recordset r;
    r.d_ = d_;
    r.pos_ = 0;
    r.skipDeleted(1);
    r.cursorType_ = cursorType_;
    r.cursorLocation_ = cursorLocation_;
    r.lockType_ = lockType_;
    return r;
}

QString Recordset::source() const { return d_->sql; }

bool Recordset::find(const QString& criteria, int skip) {
    requireOpen();
    // Splits the criteria into field, operator and literal: [Name] LIKE 'Ab*' gives Name, LIKE and
    // 'Ab*'. The two-character operators stand before < and >, or <= would be read as < with a
    // literal starting with =.
    static const QRegularExpression re(
        QStringLiteral("^\\s*\\[?([^\\]=<>\\s]+)\\]?\\s*(<=|>=|<>|=|<|>|\\bLIKE\\b)\\s*(.*?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(criteria);
    if (!m.hasMatch()) throw Error(errnum::ARGUMENT_WRONG, QStringLiteral("Недопустимое условие поиска: %1").arg(criteria));
    int col = d_->columns.require(m.captured(1));
    QString op = m.captured(2).toUpper();
    QString lit = m.captured(3);
    QVariant want;
    // The literal's form decides how values are compared: 'O''Neil' is text with the quote
    // undoubled, #2024-01-31# a date, null a test for Null, 12.5 a number. Anything else is taken
    // as text without quotes.
    if (lit.size() >= 2 && lit.startsWith(u'\'') && lit.endsWith(u'\''))
        want = lit.mid(1, lit.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    else if (lit.size() >= 2 && lit.startsWith(u'#') && lit.endsWith(u'#'))
        want = QDate::fromString(lit.mid(1, lit.size() - 2), QStringLiteral("yyyy-MM-dd"));
    else if (lit.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0)
        want = QVariant();
    else {
        bool ok = false;
        double n = lit.toDouble(&ok);
        want = ok ? QVariant(n) : QVariant(lit);
    }
    QRegularExpression like;
    if (op == "LIKE") {
        // Everything is escaped first, so that a dot or bracket in the pattern matches only
        // itself; then the escaped * and % become .* again. Ab*.c ends up as ^Ab.*\.c$ and must
        // match the whole value.
        QString p = QRegularExpression::escape(want.toString());
        p.replace(QStringLiteral("\\*"), QStringLiteral(".*")).replace(QStringLiteral("\\%"), QStringLiteral(".*"));
        p.replace(QStringLiteral("%"), QStringLiteral(".*"));
        like = QRegularExpression(QStringLiteral("^") + p + QStringLiteral("$"),
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    }
    auto matches = [&](const QVariant& v) {
        // Null works only with = and <>; any other operator finds nothing. In the other direction,
        // a Null field matches no literal, not even with <>.
        if (!want.isValid()) return op == "=" ? v.isNull() : (op == "<>" && !v.isNull());
        if (!v.isValid() || v.isNull()) return false;
        if (op == "LIKE") return like.match(v.toString()).hasMatch();
        int c;
        if (want.typeId() == QMetaType::Double) {
            // True counts as -1, as in ADO, so a criterion of = -1 finds it and = 1 does not.
            double a = v.typeId() == QMetaType::Bool ? (v.toBool() ? -1.0 : 0.0) : v.toDouble();
            double b = want.toDouble();
            c = a < b ? -1 : (a > b ? 1 : 0);
        } else if (want.typeId() == QMetaType::QDate) {
            // Only the day is compared, so 15:30 on 2024-01-31 equals #2024-01-31#.
            QDate a = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
            c = a < want.toDate() ? -1 : (a > want.toDate() ? 1 : 0);
        } else {
            c = QString::compare(v.toString(), want.toString(), Qt::CaseInsensitive);
        }
        if (op == "=") return c == 0;
        if (op == "<>") return c != 0;
        if (op == "<") return c < 0;
        if (op == ">") return c > 0;
        if (op == "<=") return c <= 0;
        return c >= 0;
    };
    if (editMode_ != EditMode::None) update();
    const int n = d_->rows.size();
    // The search begins at the current row itself; pass skip 1 to go on from a previous match.
    // From row 2 with row 3 deleted, skip 2 passes rows 2 and 4 and starts testing at row 5.
    int i = pos_ < 0 ? 0 : pos_;
    for (int s = 0; s < skip && i < n; ++i)
        if (!d_->rows.deleted(i)) ++s;  // skips records, not deleted rows
    for (; i < n; ++i) {
        if (d_->rows.deleted(i)) continue;
        if (matches(d_->value(i, col))) {
            pos_ = i;
            return true;
        }
    }
    // Without a match the position goes to the end, so eof() is true as well as the result being
    // false.
    pos_ = n;
    return false;
}

}  // namespace platform::db
