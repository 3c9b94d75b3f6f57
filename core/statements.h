#pragma once
// The statements whose text differs between the two dialects, each with
// both forms side by side: the file form (SQLite, for Jet files) and the
// SQL Server form. Everything else is written once for both.
#include "platform/db/connection.h"

#include <QString>

namespace core {

struct StatementPair {
    const char* file;
    const char* server;
};

// The form for the connection's dialect.
inline QString Statement(const platform::db::Connection& c, const StatementPair& s) {
    return QString::fromUtf8(c.dialect() == platform::db::Dialect::Server ? s.server : s.file);
}

namespace statements {

// The key map's table, made by the structure upgrade when missing.
inline constexpr StatementPair CreateKeyboard{
    "CREATE TABLE keyboard (Keyboard_number INTEGER PRIMARY KEY AUTOINCREMENT, Keycode INTEGER, Barcode TEXT(13), "
    "KeyDescribe TEXT(5))",
    "CREATE TABLE keyboard (Keyboard_number int CONSTRAINT Keyboard_number primary key identity(1,1), Keycode int, "
    "Barcode nvarchar(13), KeyDescribe nvarchar(5))"};

// The back office's clock. Chosen by the string's prefix in any letter case
// (see ServerDateTimeQuery), not by the dialect.
inline constexpr StatementPair ServerNow{"select datetime('now','localtime') as my_date", "select getdate() as my_date"};

// The work table of the X and Z reports, emptied before each report, and the
// shift's documents, emptied by the Z report.
inline constexpr StatementPair ClearNaklReport{"delete from nakl_report", "delete from nakl_report"};
inline constexpr StatementPair ClearNaklArh{"delete from nakl_arh", "delete from nakl_arh"};
inline constexpr StatementPair ClearListArh{"delete from list_arh", "delete from list_arh"};

// A shift document's date plus its time of day, as the X report orders and
// starts its runs by. On SQL Server a time of day is a date-time on the
// engine's zero day, so only its seconds since midnight are added.
inline constexpr StatementPair DocumentMoment{
    "datetime(date_utv, nakl_time)",
    "dateadd(second, datediff(second, dateadd(day, datediff(day, 0, nakl_time), 0), nakl_time), date_utv)"};

}  // namespace statements

}  // namespace core
