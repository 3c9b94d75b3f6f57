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

}  // namespace statements

}  // namespace core
