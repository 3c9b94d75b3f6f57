#pragma once
// The server side of a Connection: statements and snapshots through Qt's
// ODBC driver (unixODBC), the FreeTDS driver for SQL Server. Every failure
// goes into the owning connection's error list with the provider's numbers.
#include "platform/db/recordset.h"
#include "platform/db/serverstring.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QSqlQuery;

namespace platform::db {

// Statement timeout, as ADO's default command timeout: the longest a
// statement waits in all.
constexpr int kStatementTimeoutSeconds = 30;

// Test seam: the driver a server string is opened with. The test suite
// points the string at another engine's ODBC driver; the program never
// sets it.
struct OdbcDriverForTests {
    std::function<QString(const ServerLogin&)> connectionString;
    bool quoteBrackets = false;       // [name] is sent as "name"
    bool standardSavepoints = false;  // SAVEPOINT / RELEASE / ROLLBACK TO, not SAVE TRANSACTION
    int statementTimeoutSeconds = kStatementTimeoutSeconds;
    std::function<QString(const QString&)> rewrite;  // the other engine's spelling, last
    std::function<void(const QString& sql)> onStatement;  // sees every statement as the link is given it
};
void setOdbcDriverForTests(std::optional<OdbcDriverForTests> driver);

struct ServerRows {
    std::vector<FieldInfo> fields;
    std::vector<std::vector<QVariant>> rows;
};

class OdbcLink {
public:
    explicit OdbcLink(Connection& owner);
    ~OdbcLink();
    OdbcLink(const OdbcLink&) = delete;
    OdbcLink& operator=(const OdbcLink&) = delete;

    // Logs in within the string's Connect Timeout (15 s without one).
    void open(const QString& connectionString);

    int execute(const QString& sql, const QVariantList& params);
    ServerRows query(const QString& sql, const QVariantList& params);
    qint64 lastInsertId() const { return lastInsertId_; }

    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    void savepoint(const QString& name);
    void release(const QString& name);
    void rollbackTo(const QString& name);

    struct Table {
        QStringList columns;
        QString key;            // its one whole-number key column, or empty
        bool generated = false;  // the key is made by the server (identity, serial)
    };
    // What the table is like, asked of the server once per connection; `written`
    // is the name as the query wrote it (brackets or quotes kept).
    const Table& table(const QString& name, const QString& written = {});

    // What the driver is given for a statement (the seam's quoting applied).
    QString adapt(const QString& sql) const;

private:
    Connection& owner_;
    QString name_;
    QString password_;
    qint64 lastInsertId_ = 0;
    QHash<QString, Table> tables_;

    void run(QSqlQuery& q, const QString& sql, const QVariantList& params);
    [[noreturn]] void failFrom(const QSqlQuery& q, const QString& context);
    QString masked(const QString& text) const;
};

// The one source table of a plain "select ... from table [where ...]", or
// empty; `written` gets the name as the query writes it.
QString singleSourceTable(const QString& sql, QString* written = nullptr);

}  // namespace platform::db
