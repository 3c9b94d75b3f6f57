#pragma once
// Brings an older working database up to date at every start.
#include "platform/db/connection.h"

#include <QString>

namespace core {

// True when every step succeeded.
bool base_updater();
// True when the table can be read on that connection (says why not, otherwise).
bool IsTablePresent(const QString& table, platform::db::Connection& connection);
// True when the table has that column, name compared exactly.
bool IsFieldPresent(const QString& table, const QString& column, platform::db::Connection& connection);
// Turns a text column into a long-text one; True when done or nothing to do.
bool ConvertFieldFromTextToMemo(const QString& table, const QString& column, platform::db::Connection& connection);

}  // namespace core
