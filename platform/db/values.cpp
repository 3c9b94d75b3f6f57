/*
 * Turns SQLite's declared column types and raw values into typed cells and QVariants, and back.
 * describeColumns() picks a column's type from its declaration; a raw value is then typed against
 * it, with typedText() parsing text for date and boolean fields, and scalarVariant() or
 * variantOf() makes the QVariant. A value set by a caller goes through the same typing in
 * typedVariant(). Dates are held as Julian days and times as whole seconds, so what does not fit
 * those forms exactly is not converted.
 */
#include "platform/db/values.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace platform::db::detail {

namespace {

// Length or precision is cut off before matching: "NUMERIC(10,2)" becomes "NUMERIC" and gives
// Double, while "varchar(20)" matches no name and falls through to VarWChar. A null declaration,
// as SQLite gives for an expression, stays Empty.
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

// Only the prefix counts, so "DATETIME(0)" qualifies, while "TIMESTAMP", though also typed Date,
// keeps a bare date as Kind::Date.
bool declaresDateTime(const char* decl) { return decl && QByteArray(decl).toUpper().startsWith("DATETIME"); }

// The stored forms a date column may hold, parsed by hand: a shift's
// snapshot holds hundreds of thousands of them.
int digits(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        char c = p[i];
        // The -1 fails the range checks in dayAt() and timeAt(), which test each part against a
        // lower bound.
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The Julian day of a date in years 1 to 9999, or -1 for no such date.
std::int64_t dayAt(const char* p) {
    // Ten bytes are read unchecked, so the caller must have tested the length first.
    if (p[4] != '-' || p[7] != '-') return -1;
    int y = digits(p, 4), m = digits(p + 5, 2), d = digits(p + 8, 2);
    if (y < 1 || m < 1 || m > 12 || d < 1) return -1;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The bool adds one day to February: 2000-02-29 passes, 1900-02-29 does not.
    if (d > kDays[m - 1] + (m == 2 && leap)) return -1;
    // Counts the year from March so that the leap day falls at its end. For 2000-01-01, a is 1, yy
    // 6799 and mm 10, which gives 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 = 2451545.
    const int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365LL * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Seconds since midnight, or -1.
int timeAt(const char* p, int n) {
    // Takes "08:30" (30600) or "08:30:15" (30615); with five characters the seconds count as 0.
    if (n != 5 && n != 8) return -1;
    if (p[2] != ':' || (n == 8 && p[5] != ':')) return -1;
    int h = digits(p, 2), mi = digits(p + 3, 2), se = n == 8 ? digits(p + 6, 2) : 0;
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59) return -1;
    return (h * 60 + mi) * 60 + se;
}

// A date alone reads as a date-time in a column declared DATETIME.
std::optional<Cell> parseDate(const char* p, int n, bool wantDateTime) {
    // The length picks the form to try: 10 for a date, 16 or 19 for a date-time, 5 or 8 for a
    // time. "2024-01-05 10:00:00.500", with 23 characters, gives no value.
    if (n == 10) {
        std::int64_t d = dayAt(p);
        if (d >= 0) return wantDateTime ? cell(Kind::DateTime, d * kDaySeconds) : cell(Kind::Date, d);
    } else if ((n == 16 || n == 19) && (p[10] == ' ' || p[10] == 'T')) {
        std::int64_t d = dayAt(p);
        int t = timeAt(p + 11, n - 11);
        if (d >= 0 && t >= 0) return cell(Kind::DateTime, d * kDaySeconds + t);
    } else if (n == 5 || n == 8) {
        int t = timeAt(p, n);
        if (t >= 0) return cell(Kind::Time, t);
    }
    return std::nullopt;
}

}  // namespace

// Text that parses as no date, or a boolean field holding anything but true or false, such as "1",
// ends as a Text cell, so the caller gets the string as stored.
Cell typedText(const Raw& raw, int type, bool wantDateTime) {
    if (type == FieldType::Date) {
        if (auto c = parseDate(raw.p, raw.n, wantDateTime)) return *c;
    } else if (type == FieldType::Boolean) {
        QString s = QString::fromUtf8(raw.p, raw.n).trimmed().toLower();
        if (s == "true") return cell(Kind::Bool, 1);
        if (s == "false") return cell(Kind::Bool, 0);
    }
    return Cell{Kind::Text};
}

int typeFromValue(const Raw& raw) {
    switch (raw.type) {
    case SQLITE_INTEGER: return FieldType::Integer;
    case SQLITE_FLOAT: return FieldType::Double;
    // One text value decides for an expression column: "2024-01-05" or "12:30" makes it Date.
    case SQLITE_TEXT: return parseDate(raw.p, raw.n, false) ? FieldType::Date : FieldType::VarWChar;
    case SQLITE_BLOB: return FieldType::VarWChar;
    default: return FieldType::Empty;
    }
}

QVariant scalarVariant(Cell c) {
    const auto v = static_cast<std::int64_t>(c.bits);
    switch (c.kind) {
    case Kind::Int: return QVariant(static_cast<int>(v));
    case Kind::Long: return QVariant(static_cast<qlonglong>(v));
    case Kind::Double: return QVariant(std::bit_cast<double>(c.bits));
    case Kind::Bool: return QVariant(v != 0);
    case Kind::Date: return QVariant(QDate::fromJulianDay(v));
    case Kind::DateTime:
        // Quotient and remainder give back day and time only when the value is not negative:
        // 211813531200 splits into day 2451545 and 43200 seconds, which is 2000-01-01 12:00.
        return QVariant(QDateTime(QDate::fromJulianDay(v / kDaySeconds),
                                  QTime::fromMSecsSinceStartOfDay(static_cast<int>(v % kDaySeconds) * 1000)));
    case Kind::Time: return QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(v) * 1000));
    // Null, Text, Blob and Variant end here as an invalid QVariant, so variantOf() deals with Text
    // and Blob before it calls this.
    default: return QVariant();
    }
}

QVariant variantOf(Cell c, const Raw& raw) {
    if (c.kind == Kind::Text) return QVariant(QString::fromUtf8(raw.p, raw.n));
    if (c.kind == Kind::Blob) return QVariant(QByteArray(raw.p, raw.n));
    return scalarVariant(c);
}

std::optional<Cell> scalarCell(const QVariant& v) {
    if (!v.isValid()) return Cell{};
    switch (v.typeId()) {
    case QMetaType::Int: return cell(Kind::Int, v.toInt());
    case QMetaType::LongLong: return cell(Kind::Long, v.toLongLong());
    case QMetaType::Double: return doubleCell(v.toDouble());
    case QMetaType::Bool: return cell(Kind::Bool, v.toBool());
    case QMetaType::QDate:
        if (QDate d = v.toDate(); d.isValid()) return cell(Kind::Date, d.toJulianDay());
        break;
    case QMetaType::QTime:
        if (QTime t = v.toTime(); t.isValid() && t.msec() == 0) return cell(Kind::Time, t.msecsSinceStartOfDay() / 1000);
        break;
    case QMetaType::QDateTime: {
        QDateTime dt = v.toDateTime();
        // A cell has no room for milliseconds or a zone, and a day below zero would break the
        // division in scalarVariant(), so such a value gives no cell.
        if (dt.isValid() && dt.timeSpec() == Qt::LocalTime && dt.time().msec() == 0 && dt.date().toJulianDay() >= 0)
            return cell(Kind::DateTime, dt.date().toJulianDay() * kDaySeconds + dt.time().msecsSinceStartOfDay() / 1000);
        break;
    }
    default: break;
    }
    return std::nullopt;
}

QVariant typedVariant(const QVariant& stored, int type, bool wantDateTime) {
    if (!stored.isValid() || stored.isNull()) return QVariant();
    Raw raw;
    // Declared outside the switch because raw.p points into its buffer until typedCell() has run.
    QByteArray text;
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        raw.type = SQLITE_INTEGER;
        raw.i = stored.toLongLong();
        break;
    case QMetaType::Double:
        raw.type = SQLITE_FLOAT;
        raw.d = stored.toDouble();
        break;
    case QMetaType::QString:
        text = stored.toString().toUtf8();
        raw.type = SQLITE_TEXT;
        raw.p = text.constData();
        raw.n = static_cast<int>(text.size());
        break;
    // A value of another type, such as a QDate, is returned untouched.
    default: return stored;
    }
    Cell c = typedCell(raw, type, wantDateTime);
    return c.kind == Kind::Text ? stored : scalarVariant(c);
}

int Columns::indexOf(const QString& name) const {
    // The exact pass covers the whole list first, so a query with both "id" and "ID" can reach
    // each of them; among equal names the first wins.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].info.name == name) return static_cast<int>(i);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].info.name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

int Columns::require(const QString& name) const {
    int i = indexOf(name);
    if (i < 0) throw itemNotFound(name);
    return i;
}

const Column& Columns::at(int index) const {
    if (index < 0 || index >= size())
        throw itemNotFound(QString::number(index));
    return list[index];
}

QStringList Columns::names() const {
    QStringList names;
    for (const Column& c : list) names << c.info.name;
    return names;
}

Columns describeColumns(sqlite3_stmt* st) {
    Columns cols;
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        Column c;
        c.info.name = QString::fromUtf8(sqlite3_column_name(st, i));
        const char* decl = sqlite3_column_decltype(st, i);
        c.info.type = typeFromDecl(decl);
        c.wantDateTime = declaresDateTime(decl);
        // SQLite gives null here for an expression, whose table and column are then left unset.
        if (const char* t = sqlite3_column_table_name(st, i)) {
            c.info.table = QString::fromUtf8(t);
            c.info.column = QString::fromUtf8(sqlite3_column_origin_name(st, i));
        }
        cols.list.push_back(std::move(c));
    }
    return cols;
}

Columns describeColumns(Statement& st) {
    // The cast below is unchecked, so nothing but a Columns may be stored as this statement's
    // memo. Returning by value gives the caller its own copy, whose types it can fill in without
    // changing the shared one.
    if (!st.memo()) st.setMemo(std::make_shared<const Columns>(describeColumns(st.get())));
    return *static_cast<const Columns*>(st.memo().get());
}

Statement prepareQuery(Connection& conn, const QString& sql, const QVariantList& params) {
    conn.beginOperation();
    Statement st = conn.prepare(sql, params);
    // A query with no statement in it is reported as a command error rather than handed on.
    if (!st) conn.fail(errnum::DB_E_ERRORSINCOMMAND, QStringLiteral("Пустой запрос."));
    return st;
}

Error noCurrentRecord() {
    return Error(errnum::BOF_OR_EOF,
                 QStringLiteral("Либо BOF, либо EOF имеют значение True, либо текущая запись была удалена."));
}
// Both errors carry the number OBJECT_CLOSED; only the text tells closed from open.
Error objectClosed() { return notAllowedWhile(false); }
Error objectOpen() { return notAllowedWhile(true); }

}  // namespace platform::db::detail
