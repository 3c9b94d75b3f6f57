/*
 * Records the statements SQLite starts on the connection while the call runs, then asks for the
 * plan of each one in the same order. A statement that ran twice is listed twice.
 */
#include "query_plans.h"

#include "platform/db/recordset.h"

#include <QStringList>
#include <sqlite3.h>

namespace testsupport {

QList<QueryPlan> queryPlansOf(platform::db::Connection& c, const std::function<void()>& call) {
    QStringList run;
    sqlite3_trace_v2(
        c.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* to, void* statement, void*) {
            // SQLite allocates this text, so it is copied into the list and given back with
            // sqlite3_free.
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
            static_cast<QStringList*>(to)->append(QString::fromUtf8(sql));
            sqlite3_free(sql);
            return 0;
        },
        &run);
    call();
    // Tracing stops before the plans are read, or the explain statements would be appended to the
    // list being looped over.
    sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
    QList<QueryPlan> plans;
    for (const QString& sql : run) {
        platform::db::Recordset rs;
        rs.open(QStringLiteral("explain query plan ") + sql, c);
        QString plan;
        for (; !rs.eof(); rs.moveNext()) plan += rs.value(QStringLiteral("detail")).toString() + u'\n';
        plans << QueryPlan{sql, plan};
    }
    return plans;
}

}  // namespace testsupport
