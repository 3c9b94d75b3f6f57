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

// The first settings row changed by one statement that needs no key: the
// shipped row has none, and a server finds no row again without one. A
// server's rows have no order, so there it is every row (the one row).
inline constexpr StatementPair UpdateFirstSettingsRow{
    "update settings set %1 where rowid=(select rowid from settings limit 1)", "update settings set %1"};

// ---- Look-ups of typed codes in the back office. %1 is the code's ranges
// (RangeCondition), which the index serves. SQLite decides letter case with
// the program's own casefold() and LIKE; a server with its collation.

// The barcode row of a scanned code (its check digit not compared): the row
// stored exactly as typed first, then the lowest number.
inline constexpr StatementPair BarcodeRow{
    "select tovar_code_number, tovar_bar_code, tovar_number from tovar_code where %1tovar_bar_code like ? escape '\\' "
    "order by case when casefold(tovar_bar_code) = casefold(?) then 0 else 1 end, tovar_code_number limit 1",
    "select top 1 tovar_code_number, tovar_bar_code, tovar_number from tovar_code where %1tovar_bar_code like ? "
    "escape '\\' order by case when tovar_bar_code = ? then 0 else 1 end, tovar_code_number"};

// The goods carrying exactly this barcode.
inline constexpr StatementPair GoodsByBarcode{
    "select tovar_code.tovar_bar_code, tovar.tovar_name from tovar_code inner join tovar on "
    "tovar_code.tovar_number=tovar.tovar_number where %1casefold(tovar_code.tovar_bar_code)=casefold(?)",
    "select tovar_code.tovar_bar_code, tovar.tovar_name from tovar_code inner join tovar on "
    "tovar_code.tovar_number=tovar.tovar_number where %1tovar_code.tovar_bar_code=?"};

}  // namespace statements

}  // namespace core
