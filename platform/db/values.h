#pragma once
// How the database layer types what the engine hands back, shared by the
// snapshot and the forward reader so both give the same values. A value is
// a compact cell (a kind and eight bytes) rather than a QVariant until a
// caller asks for it.
#include "platform/db/recordset.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace platform::db::detail {

// Each kind turns into one QVariant type: Int int, Long qlonglong, Text
// QString, Blob QByteArray, DateTime QDateTime of local time; Variant is
// any other value, kept aside whole.
enum class Kind : std::uint8_t { Null, Int, Long, Double, Bool, Date, DateTime, Time, Text, Blob, Variant };

struct Cell {
    Kind kind = Kind::Null;
    std::uint64_t bits = 0;  // the number, the day, the seconds, or where the bytes or the value are kept
};

// A value as the engine stores it. Text and bytes point into the engine
// (or a caller's buffer) and live only as long as that does.
struct Raw {
    int type = SQLITE_NULL;
    std::int64_t i = 0;
    double d = 0;
    const char* p = nullptr;
    int n = 0;
};

inline Raw rawAt(sqlite3_stmt* st, int col) {
    Raw r;
    r.type = sqlite3_column_type(st, col);
    switch (r.type) {
    case SQLITE_INTEGER: r.i = sqlite3_column_int64(st, col); break;
    case SQLITE_FLOAT: r.d = sqlite3_column_double(st, col); break;
    case SQLITE_TEXT:
        r.p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        r.n = sqlite3_column_bytes(st, col);
        break;
    case SQLITE_BLOB:
        r.p = static_cast<const char*>(sqlite3_column_blob(st, col));
        r.n = sqlite3_column_bytes(st, col);
        break;
    default: break;
    }
    return r;
}

inline Cell cell(Kind k, std::int64_t v) { return Cell{k, static_cast<std::uint64_t>(v)}; }
inline Cell doubleCell(double v) { return Cell{Kind::Double, std::bit_cast<std::uint64_t>(v)}; }
inline Cell wholeCell(std::int64_t n) { return cell(n >= INT_MIN && n <= INT_MAX ? Kind::Int : Kind::Long, n); }
constexpr std::int64_t kDaySeconds = 86400;

// Text in a date or yes/no field, parsed when it can be.
Cell typedText(const Raw& raw, int type, bool wantDateTime);

// The value typed for a field of `type`. Text and Blob say "as stored":
// the raw bytes are the value. Typed for Empty, a value stays as stored.
inline Cell typedCell(const Raw& raw, int type, bool wantDateTime) {
    switch (raw.type) {
    case SQLITE_INTEGER:
        switch (type) {
        case FieldType::Double:
        case FieldType::Currency: return doubleCell(static_cast<double>(raw.i));
        case FieldType::Boolean: return cell(Kind::Bool, raw.i != 0);
        case FieldType::Date:  // a number in a date column is handed back as stored
        case FieldType::Empty: return cell(Kind::Long, raw.i);
        default: return wholeCell(raw.i);
        }
    case SQLITE_FLOAT: return type == FieldType::Boolean ? cell(Kind::Bool, raw.d != 0) : doubleCell(raw.d);
    case SQLITE_TEXT:
        return type == FieldType::Date || type == FieldType::Boolean ? typedText(raw, type, wantDateTime)
                                                                      : Cell{Kind::Text};
    case SQLITE_BLOB: return Cell{Kind::Blob};
    default: return Cell{};
    }
}

// An expression column's type, told by its first value that is not Null.
int typeFromValue(const Raw& raw);

// A scalar cell (neither Text, Blob nor Variant) as the QVariant it stands for.
QVariant scalarVariant(Cell c);
// A cell straight from the engine: Text and Blob from `raw`.
QVariant variantOf(Cell c, const Raw& raw);

// The scalar cell that holds `v` exactly, when there is one.
std::optional<Cell> scalarCell(const QVariant& v);

// A value a caller set, in its stored form, typed for the field as a fresh
// read would type it.
QVariant typedVariant(const QVariant& stored, int type, bool wantDateTime);

struct Column {
    FieldInfo info;
    bool wantDateTime = false;  // declared DATETIME: a date alone reads as a date-time
};

// The fields of a query as the callers look them up.
struct Columns {
    std::vector<Column> list;

    int size() const { return static_cast<int>(list.size()); }
    // The field's index (name compared exactly, then ignoring case), or -1.
    int indexOf(const QString& name) const;
    // Fail with ITEM_NOT_FOUND for an unknown field.
    int require(const QString& name) const;
    const Column& at(int index) const;
    QStringList names() const;
};

// The fields of a prepared statement with their types by declaration;
// an expression's type stays Empty, to be set by its first value.
Columns describeColumns(sqlite3_stmt* st);

using Statement = platform::db::Statement;
// The same, made once per prepared statement and kept with it.
Columns describeColumns(Statement& st);
// Starts an operation on `connection` and prepares the query, or fails.
Statement prepareQuery(Connection& connection, const QString& sql, const QVariantList& params);

Error noCurrentRecord();
Error objectClosed();
Error objectOpen();

}  // namespace platform::db::detail
