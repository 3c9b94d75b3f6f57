#pragma once
// The way the program reads: a client-side snapshot, with recovery of a
// connection that the database dropped.
#include "platform/db/recordset.h"

namespace core {

using platform::db::Connection;
using platform::db::Recordset;

// Opens a new recordset over `query`; not open on any failure. A lost
// connection is closed and reopened after the user agrees, or the program ends.
Recordset OpenRecordset(const QString& query, Connection& connection, int cursorType, int cursorLocation,
                        int lockType, const QVariantList& params = {});

// A read that failed without a word from OpenRecordset (a missing table or
// column, a query the engine refuses) is the caller's to show. Callers that
// then take it as a read without rows show its description and write the
// error report under their own place first; callers whose trap reports
// errors have it thrown. Both do nothing for an open recordset or a failure
// OpenRecordset has shown itself.
void ReportFailedRead(const QString& place, const Recordset& rs);
void ThrowFailedRead(const Recordset& rs);

// The two usual forms: static/client/optimistic and the look-ups' forward/server/read-only.
inline Recordset OpenStatic(const QString& query, Connection& c, const QVariantList& params = {}) {
    return OpenRecordset(query, c, 3, 3, 3, params);
}
inline Recordset OpenForward(const QString& query, Connection& c, const QVariantList& params = {}) {
    return OpenRecordset(query, c, 0, 2, 1, params);
}

}  // namespace core
