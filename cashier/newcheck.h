#pragma once
// The rows of a new, empty check: the open check's header and lines go, and
// a fresh header takes their place. Both the cashier's "new check" and the
// posting run it inside their own transaction.
#include "platform/db/connection.h"

#include <QDate>

namespace cashier {

void ReplaceWithNewCheck(platform::db::Connection& c, int point2Number, int articlNumber, int userNumber,
                         const QDate& today);

}  // namespace cashier
