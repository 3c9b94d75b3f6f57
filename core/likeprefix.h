#pragma once
// A typed code made an index search on a back-office text column: ranges
// that together hold every text beginning with the code's start, put in
// front of the comparison that decides (a LIKE, or "=" with letter case
// folded). The ranges only narrow the rows the comparison sees; they never
// drop one it would take.
#include "platform/db/connection.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

namespace core {

// The texts from `from` (included) to `to` (excluded).
struct TextRange {
    QString from, to;
};

// SQLite compares the back office's texts by their code points (a plain
// index), so each letter-case variant of the start's leading part gets a
// range of its own: "pak0" gives [PAK0, PAK1), [pAK0, pAK1) … [pak0, pak1).
// At most 16 variants; the letters after them are left to the comparison.
// Empty when the start has no leading part (the comparison alone decides).
QList<TextRange> CaseVariantRanges(const QString& start);

// A server orders texts by its own collation, which may ignore letter case
// and put punctuation before the digits. The one order every collation
// keeps is that of the digits, so the range ends where the start's last
// digit below 9 is one up: "482000000009" gives [482000000009, 48200000001).
// None when the start has no such digit. (A numeric collation, which puts
// "10" after "9", is not served.)
std::optional<TextRange> AnyCollationRange(const QString& start);

// "(column >= ? and column < ? or …) and " over the start's ranges for the
// connection's dialect, their bounds appended to `params`; empty without one.
QString RangeCondition(const platform::db::Connection& c, const QString& column, const QString& start,
                       QVariantList& params);

// The text as a LIKE pattern that matches only itself (with "escape '\'"):
// "%", "_", "[" (a set in T-SQL) and "\" escaped.
QString LikeLiteral(const QString& text);

}  // namespace core
