/*
 * Ties a change to a scope: the constructor begins a transaction, or a savepoint when one is
 * already open, and the destructor undoes it unless commit() got through.
 */
#include "platform/db/transaction.h"

namespace platform::db {

Transaction::Transaction(Connection& c) : c_(c) {
    if (c_.inTransaction())
        savepoint_ = c_.savepoint();
    else
        c_.beginTrans();
}

Transaction::~Transaction() { rollback(); }

void Transaction::commit() {
    if (done_) return;
    if (savepoint_.isEmpty())
        c_.commitTrans();
    else
        c_.release(savepoint_);
    // Reached only when the engine call did not throw; after a failed commit done_ is still false,
    // so the destructor rolls back.
    done_ = committed_ = true;
}

void Transaction::rollback() noexcept {
    if (done_) return;
    done_ = true;
    try {
        if (savepoint_.isEmpty())
            c_.rollbackTrans();
        else
            c_.rollbackTo(savepoint_);
    } catch (...) {
        // The engine rolls back on its own when the connection goes.
    }
}

}  // namespace platform::db
