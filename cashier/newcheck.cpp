/*
 * Empties nakl and list, then inserts one header dated today with a zero sum; a failure in between
 * leaves no header unless the caller's transaction undoes it.
 */
#include "cashier/newcheck.h"

namespace cashier {

void ReplaceWithNewCheck(platform::db::Connection& c, int point2Number, int articlNumber, int userNumber,
                         const QDate& today) {
    c.execute(QStringLiteral("delete from nakl"));
    c.execute(QStringLiteral("delete from list"));
    c.execute(QStringLiteral("insert into nakl (point1_number, point2_number, date_utv, date_nakl, "
                             "articl_number, user_number, sum_rozn) values (0,?,?,?,?,?,0)"),
              {point2Number, today, today, articlNumber, userNumber});
}

}  // namespace cashier
