#pragma once
// What SQLite does with the statements a call runs: each one's text, with
// its bound values written in, and its query plan.
#include "platform/db/connection.h"

#include <QList>
#include <QString>
#include <functional>

namespace testsupport {

struct QueryPlan {
    QString sql;
    QString plan;  // the plan's details, one a line
};

QList<QueryPlan> queryPlansOf(platform::db::Connection& c, const std::function<void()>& call);

}  // namespace testsupport
