#pragma once
// The database connection of the program: an SQLite file (standing in for
// Jet files), or a server database through ODBC behind the same interface.
#include "platform/error.h"
#include "platform/fault.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::db {

class OdbcLink;
class StatementCache;

enum class Dialect { File, Server };

// A prepared statement lent by its connection: on release it is reset,
// unbound and kept for the next use of the same text, or finalized when its
// connection was closed or reopened meanwhile.
class Statement {
public:
    Statement() = default;
    ~Statement() { reset(); }
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return st_; }
    explicit operator bool() const { return st_ != nullptr; }
    // Gives the statement back now.
    void reset();
    // What a reader made of the prepared statement alone (its columns),
    // kept with it for its next use; empty for a statement prepared anew.
    const std::shared_ptr<const void>& memo() const { return memo_; }
    void setMemo(std::shared_ptr<const void> memo) { memo_ = std::move(memo); }

private:
    friend class Connection;
    sqlite3_stmt* st_ = nullptr;
    std::shared_ptr<const void> memo_;
    std::weak_ptr<StatementCache> cache_;
    QByteArray text_;
    quint64 generation_ = 0;
};

// One entry of the provider's error list, as the callers inspect it.
struct ErrorEntry {
    long number = 0;
    QString description;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // "Provider=SQLOLEDB.1..." (exact prefix) is the server dialect; anything else
    // names an SQLite file by its Data Source.
    static Dialect dialectOf(const QString& connectionString);
    // The value of one "key=value" item of a connection string, key compared ignoring case.
    static QString connectionStringItem(const QString& connectionString, const QString& key);
    // The string with one "key=value" item set (key compared ignoring case); the
    // string comes back unchanged when the item already holds the value. An empty
    // value removes the item unless `keepEmpty`, and never adds one.
    static QString withConnectionStringItem(const QString& connectionString, const QString& key,
                                            const QString& value, bool keepEmpty = false);

    // Opens with the given string, which is kept even when the open fails.
    void open(const QString& connectionString);
    // Opens again with its own string.
    void open();
    // Fails with OBJECT_CLOSED when the connection is not open.
    void close();
    bool isOpen() const { return db_ != nullptr || server_ != nullptr; }

    const QString& connectionString() const { return connectionString_; }
    void setConnectionString(const QString& s) { connectionString_ = s; }
    Dialect dialect() const { return dialectOf(connectionString_); }
    // The file behind a file connection (empty for a server).
    QString filePath() const;

    // Runs one statement with bound '?' parameters; returns the rows changed.
    int execute(const QString& sql, const QVariantList& params = {});
    // Runs several statements separated by ';' (no parameters): schema scripts.
    void executeScript(const QString& sql);
    qint64 lastInsertId() const;

    void beginTrans();
    void commitTrans();
    // Never fails by injection: the way back must always be open.
    void rollbackTrans();
    bool inTransaction() const { return inTransaction_; }
    // Savepoints inside a transaction (see Transaction); rollbackTo never
    // fails by injection.
    QString savepoint();
    void release(const QString& name);
    void rollbackTo(const QString& name);

    // The provider's error list of the last operation.
    const QList<ErrorEntry>& errors() const { return errors_; }
    std::optional<long> firstErrorNumber() const;

    // Test hook: while the engine is unavailable every open and every
    // operation fails as a lost connection (E_FAIL), as a dropped server would.
    void setEngineAvailable(bool available) { engineAvailable_ = available; }
    bool engineAvailable() const { return engineAvailable_; }
    // Test seam: every statement (execute, script, recordset open and write,
    // begin and commit) counts; the i-th can be told to fail.
    FaultSeam& faults() { return faults_; }

    // For the recordset of this layer: the file's engine, or the server's link.
    sqlite3* handle() const { return db_; }
    OdbcLink* server() const { return server_.get(); }
    // One statement with its '?' parameters bound (empty for an empty text),
    // taken from the statements kept for its text or prepared anew.
    Statement prepare(const QString& sql, const QVariantList& params);
    // Clears the error list, and fails when the connection cannot be used.
    void beginOperation();
    // Records a failure in the error list and throws it.
    [[noreturn]] void fail(long number, const QString& description);
    [[noreturn]] void fail(const Error& e);
    // Maps the engine's current error into the error list and throws it.
    [[noreturn]] void failFromEngine(const QString& context = {});

private:
    sqlite3* db_ = nullptr;
    std::unique_ptr<OdbcLink> server_;
    QString connectionString_;
    QList<ErrorEntry> errors_;
    bool engineAvailable_ = true;
    bool inTransaction_ = false;
    int savepoints_ = 0;
    FaultSeam faults_;
    // Statements kept by their text for this opening of the file only.
    std::shared_ptr<StatementCache> statements_;

    void dropStatements();
};

// How long a statement waits for another process's lock on the file.
constexpr int kBusyTimeoutMs = 5000;

// The program's own SQL functions on an engine handle: upper(), lower(),
// casefold() and LIKE that fold Cyrillic letter case, and the collation
// UNOCASE that compares texts ignoring letter case (Cyrillic included), which
// back offices made by earlier builds declare. Every handle that reads such
// a file needs them.
void registerFunctions(sqlite3* db);

// Turns a program value into the stored form: booleans 0/1, dates
// "yyyy-MM-dd", times "HH:mm:ss", date-times "yyyy-MM-dd HH:mm:ss".
QVariant toStored(const QVariant& value);

}  // namespace platform::db
