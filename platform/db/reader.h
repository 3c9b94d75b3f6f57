#pragma once
// A forward-only read over a query that holds one row at a time: for loops
// that read each row once (reports, exchange files, large reads), where a
// snapshot would hold every row. Values are typed as the snapshot types them.
// The connection must stay open while reading; other statements may run on
// it meanwhile.
#include "platform/db/recordset.h"

#include <memory>

namespace platform::db {

class Reader {
public:
    Reader();
    ~Reader();
    Reader(Reader&&) noexcept;
    Reader& operator=(Reader&&) noexcept;

    // Prepares and starts the query; no row is current until next(). Throws platform::Error.
    void open(const QString& sql, Connection& connection, const QVariantList& params = {});
    void close();
    bool isOpen() const;

    // Moves to the next row: false once the rows are done (the statement is
    // then released). Throws platform::Error when the engine fails.
    bool next();

    int fieldCount() const;
    QStringList fieldNames() const;
    bool hasField(const QString& name) const;
    // An expression's type is set by its first value that is not Null.
    FieldInfo fieldInfo(const QString& name) const;
    FieldInfo fieldInfo(int index) const;

    // Field values of the current row (name compared ignoring case).
    QVariant value(const QString& name) const;
    QVariant value(int index) const;
    QVariant operator[](const QString& name) const { return value(name); }

private:
    struct State;
    std::unique_ptr<State> s_;

    const State& requireOpen() const;
};

}  // namespace platform::db
