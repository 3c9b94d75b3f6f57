#pragma once
// A change of stored data in several statements: rolled back unless
// committed, so a failure at any step leaves the data as it was. Inside
// another transaction it is a savepoint of it.
#include "platform/db/connection.h"

namespace platform::db {

class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    // Rolls back now (the destructor does it too); never throws.
    void rollback() noexcept;
    bool committed() const { return done_ && committed_; }

private:
    Connection& c_;
    QString savepoint_;  // empty: the outermost transaction
    bool done_ = false;
    bool committed_ = false;
};

}  // namespace platform::db
