#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <sqlite3.h>

namespace platform::db {

namespace {

const long kRowNotLocated = static_cast<long>(static_cast<int>(0x80040E38u));
const long kNoKeyInfo = static_cast<long>(static_cast<int>(0x80040E21u));

Error noKeyInfo() {
    return Error(kNoKeyInfo, QStringLiteral("Недостаточно сведений о ключевых столбцах для обновления."));
}
Error rowNotLocated() {
    return Error(kRowNotLocated,
                 QStringLiteral("Не удается найти строку для обновления. Возможно, значения были изменены."));
}

struct Row {
    std::vector<QVariant> v;
    std::vector<QVariant> raw;  // stored values, kept only to find a keyless row again
    qint64 rowid = -1;          // a keyless row's rowid, once found or inserted
    bool deleted = false;
};

int typeFromDecl(const char* decl) {
    if (!decl) return FieldType::Empty;
    QString d = QString::fromLatin1(decl).trimmed().toUpper();
    int paren = d.indexOf(u'(');
    if (paren >= 0) d = d.left(paren).trimmed();
    if (d == "INTEGER" || d == "INT" || d == "LONG" || d == "COUNTER" || d == "AUTOINCREMENT" || d == "INT4")
        return FieldType::Integer;
    if (d == "SMALLINT" || d == "SHORT" || d == "INT2") return FieldType::SmallInt;
    if (d == "BYTE" || d == "TINYINT") return FieldType::TinyInt;
    if (d == "BIGINT" || d == "INT8") return FieldType::BigInt;
    if (d == "DOUBLE" || d == "REAL" || d == "FLOAT" || d == "NUMERIC" || d == "DECIMAL" || d == "SINGLE")
        return FieldType::Double;
    if (d == "CURRENCY" || d == "MONEY") return FieldType::Currency;
    if (d == "BIT" || d == "BOOLEAN" || d == "BOOL" || d == "YESNO" || d == "LOGICAL") return FieldType::Boolean;
    if (d == "DATE" || d == "TIME" || d == "DATETIME" || d == "TIMESTAMP") return FieldType::Date;
    if (d == "LONGTEXT" || d == "MEMO" || d == "NTEXT" || d == "CLOB") return FieldType::LongVarWChar;
    return FieldType::VarWChar;
}

// The stored forms a date column may hold, parsed by hand: a shift's
// snapshot holds hundreds of thousands of them. Works on UTF-16 text and,
// to spare a string per value, on the engine's UTF-8 bytes.
inline char16_t code(QChar c) { return c.unicode(); }
inline char16_t code(char c) { return static_cast<unsigned char>(c); }

template <class Ch>
int digits(const Ch* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        char16_t c = code(p[i]);
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

template <class Ch>
QDate dateAt(const Ch* p) {
    if (code(p[4]) != u'-' || code(p[7]) != u'-') return {};
    int y = digits(p, 4), m = digits(p + 5, 2), d = digits(p + 8, 2);
    if (y < 0 || m < 0 || d < 0) return {};
    return QDate(y, m, d);
}

template <class Ch>
QTime timeAt(const Ch* p, int n) {
    if (n != 5 && n != 8) return {};
    if (code(p[2]) != u':' || (n == 8 && code(p[5]) != u':')) return {};
    int h = digits(p, 2), mi = digits(p + 3, 2), se = n == 8 ? digits(p + 6, 2) : 0;
    if (h < 0 || mi < 0 || se < 0) return {};
    return QTime(h, mi, se);
}

// A date alone reads as a date-time in a column declared DATETIME.
template <class Ch>
QVariant parseDate(const Ch* p, int n, bool wantDateTime) {
    if (n == 10) {
        QDate d = dateAt(p);
        if (d.isValid()) return wantDateTime ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(d);
    } else if ((n == 16 || n == 19) && (code(p[10]) == u' ' || code(p[10]) == u'T')) {
        QDate d = dateAt(p);
        QTime t = timeAt(p + 11, n - 11);
        if (d.isValid() && t.isValid()) return QDateTime(d, t);
    } else if (n == 5 || n == 8) {
        QTime t = timeAt(p, n);
        if (t.isValid()) return t;
    }
    return QVariant();
}

QVariant parseDateText(const QString& s, bool wantDateTime) { return parseDate(s.constData(), s.size(), wantDateTime); }

bool declaresDateTime(const char* decl) { return decl && QByteArray(decl).toUpper().startsWith("DATETIME"); }

QVariant rawValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default: return QVariant();
    }
}

QVariant wholeValue(const QVariant& raw) {
    if (raw.typeId() == QMetaType::LongLong) {
        qlonglong n = raw.toLongLong();
        if (n >= INT_MIN && n <= INT_MAX) return QVariant(static_cast<int>(n));
        return raw;
    }
    return raw;
}

QVariant typed(const QVariant& raw, int type, bool wantDateTime) {
    if (!raw.isValid() || raw.isNull()) return QVariant();
    switch (type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::TinyInt:
    case FieldType::BigInt: return wholeValue(raw);
    case FieldType::Double:
    case FieldType::Currency:
        if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Double) return raw.toDouble();
        return raw;
    case FieldType::Boolean:
        if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Double) return raw.toDouble() != 0;
        if (raw.typeId() == QMetaType::QString) {
            QString s = raw.toString().trimmed().toLower();
            if (s == "true") return true;
            if (s == "false") return false;
        }
        return raw;
    case FieldType::Date:
        if (raw.typeId() == QMetaType::QString) {
            QVariant d = parseDateText(raw.toString(), wantDateTime);
            if (d.isValid()) return d;
        }
        return raw;
    default:
        if (raw.typeId() == QMetaType::LongLong) return wholeValue(raw);
        return raw;
    }
}

// The common stored forms typed without a detour through a raw value:
// numbers into numeric and yes/no fields, date texts into date fields.
// Invalid when the value needs the general path.
QVariant fastTyped(sqlite3_stmt* st, int i, int type, bool wantDateTime) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        switch (type) {
        case FieldType::Integer:
        case FieldType::SmallInt:
        case FieldType::TinyInt:
        case FieldType::BigInt: {
            qlonglong n = sqlite3_column_int64(st, i);
            return n >= INT_MIN && n <= INT_MAX ? QVariant(static_cast<int>(n)) : QVariant(n);
        }
        case FieldType::Double:
        case FieldType::Currency: return QVariant(static_cast<double>(sqlite3_column_int64(st, i)));
        case FieldType::Boolean: return QVariant(sqlite3_column_int64(st, i) != 0);
        default: return QVariant();
        }
    case SQLITE_FLOAT:
        switch (type) {
        case FieldType::Double:
        case FieldType::Currency: return QVariant(sqlite3_column_double(st, i));
        case FieldType::Boolean: return QVariant(sqlite3_column_double(st, i) != 0);
        default: return QVariant();
        }
    case SQLITE_TEXT:
        if (type != FieldType::Date) return QVariant();
        return parseDate(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i),
                         wantDateTime);
    default: return QVariant();
    }
}

// An expression column has no declared type: the first value tells.
int typeFromValues(const std::vector<Row>& rows, int col) {
    for (const Row& r : rows) {
        const QVariant& v = r.raw.empty() ? r.v[col] : r.raw[col];
        if (!v.isValid() || v.isNull()) continue;
        switch (v.typeId()) {
        case QMetaType::LongLong: return FieldType::Integer;
        case QMetaType::Double: return FieldType::Double;
        case QMetaType::QByteArray: return FieldType::VarWChar;
        default: return parseDateText(v.toString(), false).isValid() ? FieldType::Date : FieldType::VarWChar;
        }
    }
    return FieldType::VarWChar;
}

Error noCurrentRecord() {
    return Error(errnum::BOF_OR_EOF,
                 QStringLiteral("Либо BOF, либо EOF имеют значение True, либо текущая запись была удалена."));
}

QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

}  // namespace

struct Recordset::Data {
    bool open = false;
    Connection* conn = nullptr;
    QString sql;
    QVariantList params;
    std::vector<FieldInfo> fields;
    std::vector<bool> wantDateTime;  // declared DATETIME
    std::vector<bool> fromTable;  // the field is a column of `table`
    QString table;                // the one source table, when there is one
    int keyIndex = -1;            // the field that is the table's integer key
    std::vector<Row> rows;
    int live = 0;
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

void Recordset::open(const QString& sql, Connection& conn, const QVariantList& params) {
    if (d_->open) throw Error(errnum::OBJECT_CLOSED, QStringLiteral("Операция не допускается, если объект открыт."));
    conn.beginOperation();
    sqlite3* db = conn.handle();
    sqlite3_stmt* st = conn.prepare(sql, params);
    if (!st) conn.fail(errnum::DB_E_ERRORSINCOMMAND, QStringLiteral("Пустой запрос."));
    struct Finalizer {
        sqlite3_stmt* s;
        ~Finalizer() { sqlite3_finalize(s); }
    } fin{st};

    auto data = std::make_shared<Data>();
    int n = sqlite3_column_count(st);
    QString table;
    bool single = true;
    for (int i = 0; i < n; ++i) {
        FieldInfo f;
        f.name = QString::fromUtf8(sqlite3_column_name(st, i));
        const char* decl = sqlite3_column_decltype(st, i);
        f.type = typeFromDecl(decl);
        if (const char* t = sqlite3_column_table_name(st, i)) {
            f.table = QString::fromUtf8(t);
            f.column = QString::fromUtf8(sqlite3_column_origin_name(st, i));
            if (table.isEmpty()) table = f.table;
            else if (table.compare(f.table, Qt::CaseInsensitive) != 0) single = false;
        }
        data->fields.push_back(f);
        data->wantDateTime.push_back(declaresDateTime(decl));
    }
    if (single && !table.isEmpty()) {
        data->table = table;
        QByteArray tb = table.toUtf8();
        for (int i = 0; i < n; ++i) {
            bool mine = !data->fields[i].table.isEmpty();
            data->fromTable.push_back(mine);
            if (!mine || data->keyIndex >= 0) continue;
            const char* type = nullptr;
            int notNull = 0, pk = 0, autoinc = 0;
            QByteArray col = data->fields[i].column.toUtf8();
            if (sqlite3_table_column_metadata(db, nullptr, tb.constData(), col.constData(), &type, nullptr, &notNull,
                                              &pk, &autoinc) == SQLITE_OK &&
                pk && type && QByteArray(type).toUpper() == "INTEGER")
                data->keyIndex = i;
        }
    } else {
        data->fromTable.assign(n, false);
    }
    bool keepRaw = !data->table.isEmpty() && data->keyIndex < 0;

    // Values are typed as they are read; a date stored as text is parsed
    // straight from the engine's bytes. Expression columns wait for their values.
    std::vector<int> types(n);
    for (int i = 0; i < n; ++i) types[i] = data->fields[i].type;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Row r;
        r.v.reserve(n);
        if (keepRaw) r.raw.reserve(n);
        for (int i = 0; i < n; ++i) {
            if (!keepRaw) {
                QVariant v = fastTyped(st, i, types[i], data->wantDateTime[i]);
                if (v.isValid()) {
                    r.v.push_back(std::move(v));
                    continue;
                }
            }
            QVariant raw = rawValue(st, i);
            if (keepRaw) r.raw.push_back(raw);
            r.v.push_back(types[i] == FieldType::Empty ? std::move(raw) : typed(raw, types[i], data->wantDateTime[i]));
        }
        data->rows.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) conn.failFromEngine();

    for (int i = 0; i < n; ++i) {
        if (types[i] != FieldType::Empty) continue;
        data->fields[i].type = typeFromValues(data->rows, i);
        for (Row& r : data->rows) r.v[i] = typed(r.v[i], data->fields[i].type, false);
    }
    data->live = static_cast<int>(data->rows.size());
    data->conn = &conn;
    data->sql = sql;
    data->params = params;
    data->open = true;
    d_ = data;
    pos_ = 0;
    editMode_ = EditMode::None;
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
    Connection* c = d_->conn;
    QString sql = d_->sql;
    QVariantList params = d_->params;
    d_ = std::make_shared<Data>();
    editMode_ = EditMode::None;
    open(sql, *c, params);
}

void Recordset::requireOpen() const {
    if (!d_->open) throw Error(errnum::OBJECT_CLOSED, QStringLiteral("Операция не допускается, если объект закрыт."));
}

void Recordset::requireCurrent() const {
    requireOpen();
    if (editMode_ == EditMode::Add) return;
    if (pos_ < 0 || pos_ >= static_cast<int>(d_->rows.size()) || d_->rows[pos_].deleted) throw noCurrentRecord();
}

bool Recordset::bof() const {
    requireOpen();
    return d_->live == 0 || pos_ < 0;
}

bool Recordset::eof() const {
    requireOpen();
    return d_->live == 0 || pos_ >= static_cast<int>(d_->rows.size());
}

int Recordset::recordCount() const {
    requireOpen();
    return d_->live;
}

void Recordset::skipDeleted(int step) {
    const int n = static_cast<int>(d_->rows.size());
    while (pos_ >= 0 && pos_ < n && d_->rows[pos_].deleted) pos_ += step;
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
    pos_ = static_cast<int>(d_->rows.size()) - 1;
    skipDeleted(-1);
    if (pos_ < 0) pos_ = static_cast<int>(d_->rows.size());
}

// Moving on from a deleted row is allowed (delete, move next, test EOF);
// only moving past either end fails.
void Recordset::moveNext() {
    requireOpen();
    if (editMode_ != EditMode::None) update();
    if (pos_ >= static_cast<int>(d_->rows.size())) throw noCurrentRecord();
    ++pos_;
    skipDeleted(1);
}

void Recordset::movePrevious() {
    requireOpen();
    if (editMode_ != EditMode::None) update();
    if (pos_ < 0 || d_->rows.empty()) throw noCurrentRecord();
    --pos_;
    skipDeleted(-1);
}

int Recordset::fieldIndex(const QString& name) const {
    const auto& f = d_->fields;
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].name == name) return static_cast<int>(i);
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

int Recordset::fieldCount() const {
    requireOpen();
    return static_cast<int>(d_->fields.size());
}

QStringList Recordset::fieldNames() const {
    requireOpen();
    QStringList names;
    for (const FieldInfo& f : d_->fields) names << f.name;
    return names;
}

bool Recordset::hasField(const QString& name) const { return d_->open && fieldIndex(name) >= 0; }

FieldInfo Recordset::fieldInfo(const QString& name) const {
    requireOpen();
    int i = fieldIndex(name);
    if (i < 0) throw Error(errnum::ITEM_NOT_FOUND, QStringLiteral("Элемент не найден в коллекции: %1").arg(name));
    return d_->fields[i];
}

FieldInfo Recordset::fieldInfo(int index) const {
    requireOpen();
    if (index < 0 || index >= static_cast<int>(d_->fields.size()))
        throw Error(errnum::ITEM_NOT_FOUND, QStringLiteral("Элемент не найден в коллекции: %1").arg(index));
    return d_->fields[index];
}

QVariant Recordset::value(int index) const {
    fieldInfo(index);
    if (editMode_ != EditMode::None) return editBuffer_[index];
    requireCurrent();
    return d_->rows[pos_].v[index];
}

QVariant Recordset::value(const QString& name) const {
    requireOpen();
    int i = fieldIndex(name);
    if (i < 0) throw Error(errnum::ITEM_NOT_FOUND, QStringLiteral("Элемент не найден в коллекции: %1").arg(name));
    return value(i);
}

void Recordset::setValue(const QString& name, const QVariant& v) {
    requireOpen();
    int i = fieldIndex(name);
    if (i < 0) throw Error(errnum::ITEM_NOT_FOUND, QStringLiteral("Элемент не найден в коллекции: %1").arg(name));
    if (editMode_ == EditMode::None) {
        requireCurrent();
        editBuffer_ = d_->rows[pos_].v;
        dirty_.assign(d_->fields.size(), false);
        editMode_ = EditMode::InProgress;
    }
    // Keep the field's own type, so that a read back looks as a fresh read would.
    QVariant stored = toStored(v);
    editBuffer_[i] = typed(stored.typeId() == QMetaType::Int ? QVariant(stored.toLongLong()) : stored,
                           d_->fields[i].type, d_->wantDateTime[i]);
    if (d_->fields[i].type == FieldType::Date) editBuffer_[i] = v.isNull() ? QVariant() : v;
    dirty_[i] = true;
}

int Recordset::editMode() const { return editMode_; }

void Recordset::addNew() {
    requireOpen();
    if (editMode_ != EditMode::None) update();
    if (d_->table.isEmpty())
        throw noKeyInfo();
    editBuffer_.assign(d_->fields.size(), QVariant());
    dirty_.assign(d_->fields.size(), false);
    editMode_ = EditMode::Add;
}

void Recordset::cancelUpdate() {
    editMode_ = EditMode::None;
    editBuffer_.clear();
}

void Recordset::update() {
    requireOpen();
    if (editMode_ == EditMode::None) return;
    if (editMode_ == EditMode::Add) insertRow();
    else updateRow();
    editMode_ = EditMode::None;
    editBuffer_.clear();
}

void Recordset::insertRow() {
    Data& d = *d_;
    if (d.table.isEmpty())
        throw noKeyInfo();
    QStringList cols, marks;
    QVariantList vals;
    for (size_t i = 0; i < d.fields.size(); ++i) {
        if (!dirty_[i] || !d.fromTable[i]) continue;
        cols << quoted(d.fields[i].column);
        marks << QStringLiteral("?");
        vals << editBuffer_[i];
    }
    QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(d.table))
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(quoted(d.table), cols.join(u','), marks.join(u','));
    // The insert and its read-back stand or fall together: a row the snapshot
    // does not hold must not stay in the table.
    Transaction tx(*d.conn);
    d.conn->execute(sql, vals);
    qint64 rowid = d.conn->lastInsertId();

    // Read the new row back so that the key and the column defaults show.
    Row r;
    r.v = editBuffer_;
    QStringList sel;
    std::vector<int> idx;
    for (size_t i = 0; i < d.fields.size(); ++i)
        if (d.fromTable[i]) {
            sel << quoted(d.fields[i].column);
            idx.push_back(static_cast<int>(i));
        }
    Recordset back;
    back.open(QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(sel.join(u','), quoted(d.table)), *d.conn, {rowid});
    if (!back.eof()) {
        // The same table's columns: the values come back typed as this snapshot's.
        for (size_t k = 0; k < idx.size(); ++k) r.v[idx[k]] = back.value(static_cast<int>(k));
    }
    if (d.keyIndex < 0) r.rowid = rowid;
    tx.commit();
    d.rows.push_back(std::move(r));
    ++d.live;
    pos_ = static_cast<int>(d.rows.size()) - 1;
}

// WHERE clause that finds the current row again: by its key or, in a table
// without one, by the rowid that its original values lead to.
QString Recordset::locateCurrent(QVariantList& params) const {
    Data& d = *d_;
    Row& row = d.rows[pos_];
    if (d.keyIndex >= 0) {
        params << row.v[d.keyIndex];
        return quoted(d.fields[d.keyIndex].column) + QStringLiteral("=?");
    }
    if (row.rowid < 0) {
        QStringList conds, cols;
        QVariantList vals;
        for (size_t i = 0; i < d.fields.size(); ++i) {
            if (!d.fromTable[i] || cols.contains(d.fields[i].column, Qt::CaseInsensitive)) continue;
            cols << d.fields[i].column;
            conds << quoted(d.fields[i].column) + QStringLiteral(" IS ?");
            vals << row.raw[i];
        }
        Recordset probe;
        probe.open(QStringLiteral("SELECT rowid FROM %1 WHERE %2 LIMIT 2").arg(quoted(d.table), conds.join(" AND ")),
                   *d.conn, vals);
        if (probe.recordCount() == 0)
            throw rowNotLocated();
        // Two rows alike in the columns read may differ in the others: writing
        // either could change the wrong one.
        if (probe.recordCount() > 1) {
            Recordset all;
            all.open(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quoted(d.table)), *d.conn);
            if (all.fieldCount() > cols.size())
                throw noKeyInfo();
        }
        row.rowid = probe.value(0).toLongLong();
    }
    params << row.rowid;
    return QStringLiteral("rowid=?");
}

void Recordset::updateRow() {
    Data& d = *d_;
    Row& row = d.rows[pos_];
    QStringList sets;
    QVariantList params;
    for (size_t i = 0; i < d.fields.size(); ++i) {
        if (!dirty_[i] || !d.fromTable[i]) continue;
        sets << quoted(d.fields[i].column) + QStringLiteral("=?");
        params << editBuffer_[i];
    }
    if (!sets.isEmpty()) {
        if (d.table.isEmpty())
            throw noKeyInfo();
        QString where = locateCurrent(params);
        if (d.conn->execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quoted(d.table), sets.join(u','), where),
                            params) == 0)
            throw rowNotLocated();
    }
    row.v = editBuffer_;
}

void Recordset::deleteCurrent() {
    requireOpen();
    if (editMode_ == EditMode::Add) { cancelUpdate(); return; }
    cancelUpdate();
    requireCurrent();
    Data& d = *d_;
    if (d.table.isEmpty())
        throw noKeyInfo();
    QVariantList params;
    QString where = locateCurrent(params);
    if (d.conn->execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(d.table), where), params) == 0)
        throw Error(kRowNotLocated, QStringLiteral("Не удается найти строку для удаления."));
    d.rows[pos_].deleted = true;
    --d.live;
}

int Recordset::bookmark() const {
    requireCurrent();
    return pos_;
}

void Recordset::setBookmark(int b) {
    requireOpen();
    if (b < 0 || b >= static_cast<int>(d_->rows.size()) || d_->rows[b].deleted)
        throw Error(errnum::ARGUMENT_WRONG, QStringLiteral("Недопустимая закладка."));
    if (editMode_ != EditMode::None) update();
    pos_ = b;
}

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
    static const QRegularExpression re(
        QStringLiteral("^\\s*\\[?([^\\]=<>\\s]+)\\]?\\s*(<=|>=|<>|=|<|>|\\bLIKE\\b)\\s*(.*?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(criteria);
    if (!m.hasMatch()) throw Error(errnum::ARGUMENT_WRONG, QStringLiteral("Недопустимое условие поиска: %1").arg(criteria));
    int col = fieldIndex(m.captured(1));
    if (col < 0) throw Error(errnum::ITEM_NOT_FOUND, QStringLiteral("Элемент не найден в коллекции: %1").arg(m.captured(1)));
    QString op = m.captured(2).toUpper();
    QString lit = m.captured(3);
    QVariant want;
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
        QString p = QRegularExpression::escape(want.toString());
        p.replace(QStringLiteral("\\*"), QStringLiteral(".*")).replace(QStringLiteral("\\%"), QStringLiteral(".*"));
        p.replace(QStringLiteral("%"), QStringLiteral(".*"));
        like = QRegularExpression(QStringLiteral("^") + p + QStringLiteral("$"),
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    }
    auto matches = [&](const QVariant& v) {
        if (!want.isValid()) return op == "=" ? v.isNull() : (op == "<>" && !v.isNull());
        if (!v.isValid() || v.isNull()) return false;
        if (op == "LIKE") return like.match(v.toString()).hasMatch();
        int c;
        if (want.typeId() == QMetaType::Double) {
            double a = v.typeId() == QMetaType::Bool ? (v.toBool() ? -1.0 : 0.0) : v.toDouble();
            double b = want.toDouble();
            c = a < b ? -1 : (a > b ? 1 : 0);
        } else if (want.typeId() == QMetaType::QDate) {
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
    const int n = static_cast<int>(d_->rows.size());
    int i = pos_ < 0 ? 0 : pos_;
    for (int s = 0; s < skip && i < n; ++i)
        if (!d_->rows[i].deleted) ++s;  // skips records, not deleted rows
    for (; i < n; ++i) {
        if (d_->rows[i].deleted) continue;
        if (matches(d_->rows[i].v[col])) {
            pos_ = i;
            return true;
        }
    }
    pos_ = n;
    return false;
}

}  // namespace platform::db
