/*
 * Runs the program's SQL on a database server through Qt's ODBC driver, and reports each failure
 * through the owning connection, which records and throws it. Opening registers a uniquely named
 * Qt connection; later calls look it up by that name. Statements go through one routine that
 * adapts the text, sets the timeout, binds the parameters directly on the ODBC handle and
 * executes. Queries are read completely into memory, and table descriptions are cached for finding
 * generated keys. An optional test driver, shared by the whole process, can replace the connection
 * string, SQL dialect and timeout.
 */
#include "platform/db/odbc.h"

#include "platform/db/connection.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <atomic>
#include <climits>
#include <sql.h>
#include <sqlext.h>

namespace platform::db {

namespace {

// One setting for the whole process, created on first use; while it is empty the real driver's
// path is taken.
std::optional<OdbcDriverForTests>& testDriver() {
    static std::optional<OdbcDriverForTests> d;
    return d;
}

// Qt hands out a native handle as a QVariant holding a pointer, so constData() is the address of
// that pointer and one dereference gives the handle. The type check comes first because reading
// another type this way would yield garbage.
SQLHANDLE handleOf(const QVariant& h) {
    if (!h.isValid() || h.typeId() != QMetaType::fromType<void*>().id()) return nullptr;
    return *static_cast<SQLHANDLE const*>(h.constData());
}

SQLHANDLE statementOf(const QSqlQuery& q) { return q.result() ? handleOf(q.result()->handle()) : nullptr; }

// Reads only the first diagnostic record. An empty result means no handle or no record, and then
// `message` is left untouched. The state buffer holds five characters and the terminator; a
// message cut to its buffer still counts as success.
QString sqlStateOf(SQLSMALLINT type, SQLHANDLE h, QString* message = nullptr) {
    if (!h) return {};
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLCHAR text[512] = {0};
    if (!SQL_SUCCEEDED(SQLGetDiagRecA(type, h, 1, state, &native, text, sizeof text, &len))) return {};
    if (message) *message = QString::fromUtf8(reinterpret_cast<const char*>(text));
    return QString::fromLatin1(reinterpret_cast<const char*>(state));
}

// The provider's numbers by SQLSTATE: a lost or timed-out link, or a state
// no caller can act on, is the generic failure that drives the reconnect.
long numberOfState(const QString& s) {
    // The missing-table states must be tested before the "42" prefix below, which would otherwise
    // claim both and report a plain command error.
    if (s == u"42S02" || s == u"42P01") return errnum::DB_E_NOTABLE;
    if (s.startsWith(u"23")) return errnum::DB_E_INTEGRITY;
    if (s.startsWith(u"42") || s.startsWith(u"22") || s.startsWith(u"07") || s.startsWith(u"21") ||
        s == u"37000")
        return errnum::DB_E_ERRORSINCOMMAND;
    return errnum::E_FAIL;
}

int fieldTypeOf(const QSqlField& f) {
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt: return FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return FieldType::BigInt;
    case QMetaType::Short:
    case QMetaType::UShort: return FieldType::SmallInt;
    case QMetaType::Double:
    case QMetaType::Float: return FieldType::Double;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime: return FieldType::Date;
    // A text column wider than 4000 characters counts as long text, the same bound at which
    // Parameters::text changes its SQL type.
    default: return f.length() > 4000 ? FieldType::LongVarWChar : FieldType::VarWChar;
    }
}

// A value as the file dialect's snapshot hands it back: whole numbers as
// int when they fit, Null as an empty QVariant whatever the column's type.
QVariant readValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QVariant();
    switch (v.typeId()) {
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const qlonglong n = v.toLongLong();
        // 42 held as a 64-bit number comes back as int, while 3000000000 exceeds INT_MAX and stays
        // 64-bit.
        return n >= INT_MIN && n <= INT_MAX ? QVariant(static_cast<int>(n)) : QVariant(n);
    }
    case QMetaType::Float: return v.toDouble();
    default: return v;
    }
}

// Parameters::text hands QString's UTF-16 units to the driver as SQL_C_WCHAR; with a wider
// SQLWCHAR the driver would misread the buffer.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters are UTF-16");

// The statement's parameters, bound by the driver's own types; the values
// live here until the statement has run.
class Parameters {
public:
    // Both vectors get their final size before the first bind, because the driver keeps pointers
    // into them until execution and growing them later would move the elements. Binding stops at
    // the first refusal, whose diagnostic is then still on the statement handle.
    bool bind(SQLHANDLE st, const QVariantList& params) {
        values_.resize(params.size());
        lengths_.resize(params.size());
        for (int i = 0; i < params.size(); ++i)
            if (!SQL_SUCCEEDED(bindOne(st, i, params[i]))) return false;
        return true;
    }

private:
    std::vector<QByteArray> values_;
    std::vector<SQLLEN> lengths_;

    template <class T>
    SQLRETURN fixed(SQLHANDLE st, int i, SQLSMALLINT cType, SQLSMALLINT sqlType, const T& value, SQLULEN size = 0,
                    SQLSMALLINT digits = 0) {
        // The value is copied into the member buffer because the argument may be a temporary, gone
        // before the driver reads it at execution. ODBC counts parameters from 1, hence i + 1
        // below.
        values_[i] = QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
        lengths_[i] = sizeof value;
        return SQLBindParameter(st, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, cType, sqlType, size, digits,
                                values_[i].data(), 0, &lengths_[i]);
    }

    // Lengths are in bytes but the column size is in UTF-16 units: "Касса" is 10 bytes and 5
    // units. An empty text has length 0 and a null has SQL_NULL_DATA, so the server can tell them
    // apart. The size is at least 1 even then, since a zero size may be refused for a
    // variable-length type.
    SQLRETURN text(SQLHANDLE st, int i, const QString& s, bool null) {
        values_[i] = QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
        lengths_[i] = null ? SQL_NULL_DATA : values_[i].size();
        const SQLULEN units = std::max<SQLULEN>(1, static_cast<SQLULEN>(s.size()));
        return SQLBindParameter(st, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                units > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, units, 0, values_[i].data(),
                                values_[i].size(), &lengths_[i]);
    }

    SQLRETURN bindOne(SQLHANDLE st, int i, const QVariant& v) {
        // A null has no usable type of its own here, so it is sent as a null wide text whatever
        // the column is.
        if (!v.isValid() || v.isNull()) return text(st, i, QString(), true);
        switch (v.typeId()) {
        case QMetaType::Bool: return fixed(st, i, SQL_C_BIT, SQL_BIT, static_cast<unsigned char>(v.toBool()));
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort: return fixed(st, i, SQL_C_SLONG, SQL_INTEGER, static_cast<SQLINTEGER>(v.toInt()));
        // Unsigned int joins the 64-bit group because its upper half doesn't fit SQL_INTEGER;
        // UShort above always fits.
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: return fixed(st, i, SQL_C_SBIGINT, SQL_BIGINT, static_cast<SQLBIGINT>(v.toLongLong()));
        case QMetaType::Double:
        case QMetaType::Float: return fixed(st, i, SQL_C_DOUBLE, SQL_DOUBLE, v.toDouble());
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            const DATE_STRUCT s{static_cast<SQLSMALLINT>(d.year()), static_cast<SQLUSMALLINT>(d.month()),
                                static_cast<SQLUSMALLINT>(d.day())};
            // For dates and times the column size is the length of the written form: 10 for
            // yyyy-mm-dd, 8 for hh:mm:ss and 19 for both with a space.
            return fixed(st, i, SQL_C_TYPE_DATE, SQL_TYPE_DATE, s, 10);
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            const TIME_STRUCT s{static_cast<SQLUSMALLINT>(t.hour()), static_cast<SQLUSMALLINT>(t.minute()),
                                static_cast<SQLUSMALLINT>(t.second())};
            return fixed(st, i, SQL_C_TYPE_TIME, SQL_TYPE_TIME, s, 8);
        }
        // The last member, the fraction of a second, is set to 0, so milliseconds are dropped just
        // as they are for a plain time.
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            const TIMESTAMP_STRUCT s{static_cast<SQLSMALLINT>(dt.date().year()),
                                     static_cast<SQLUSMALLINT>(dt.date().month()),
                                     static_cast<SQLUSMALLINT>(dt.date().day()),
                                     static_cast<SQLUSMALLINT>(dt.time().hour()),
                                     static_cast<SQLUSMALLINT>(dt.time().minute()),
                                     static_cast<SQLUSMALLINT>(dt.time().second()),
                                     0};
            return fixed(st, i, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, s, 19);
        }
        case QMetaType::QByteArray: {
            values_[i] = v.toByteArray();
            lengths_[i] = values_[i].size();
            return SQLBindParameter(st, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                                    std::max<SQLULEN>(1, values_[i].size()), 0, values_[i].data(), values_[i].size(),
                                    &lengths_[i]);
        }
        default: return text(st, i, v.toString(), false);
        }
    }
};

// Takes off one surrounding pair of brackets or double quotes: [tovar] and "tovar" both give
// tovar. The length test keeps a lone quote from counting as both its opening and its closing
// mark.
QString bareName(QString name) {
    name = name.trimmed();
    if (name.size() >= 2 && ((name.startsWith(u'[') && name.endsWith(u']')) || (name.startsWith(u'"') && name.endsWith(u'"'))))
        name = name.mid(1, name.size() - 2);
    return name;
}

}  // namespace

// Passing an empty optional brings the real driver's behaviour back. The setting is consulted on
// each use, so links already open are affected too.
void setOdbcDriverForTests(std::optional<OdbcDriverForTests> driver) { testDriver() = std::move(driver); }

namespace {
// What the driver is told to wait for an answer. FreeTDS waits that long
// once for the answer and, when none comes, once more for the server to
// acknowledge the cancel it sends: half of the statement timeout each.
int driverTimeout() {
    const int total = testDriver() ? testDriver()->statementTimeoutSeconds : kStatementTimeoutSeconds;
    // Integer halving of 1 gives 0, which ODBC takes as "wait without limit", so the result is
    // kept at 1 or more.
    return std::max(1, total / 2);
}
}  // namespace

// Finds the table of a simple select: the name must be followed by the end of the text, a
// semicolon, WHERE or ORDER, so a comma, join or alias after it prevents the match. For "select *
// from [tovar] where id=1" the result is tovar and `written` receives [tovar]. Without a match
// both are empty.
QString singleSourceTable(const QString& sql, QString* written) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*select\\s.+?\\sfrom\\s+(\\[[^\\]]+\\]|\"[^\"]+\"|[\\w.]+)\\s*(?:$|;|where\\b|order\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(sql);
    if (written) *written = m.captured(1);
    return m.hasMatch() ? bareName(m.captured(1)) : QString();
}

OdbcLink::OdbcLink(Connection& owner) : owner_(owner) {}

OdbcLink::~OdbcLink() {
    // The name is set only after a successful open, so an empty one means there is nothing to
    // close.
    if (name_.isEmpty()) return;
    {
        // The local handle must be gone before removeDatabase, which otherwise finds the
        // connection still in use; hence the inner block. The `false` keeps the lookup from
        // opening a closed connection.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

QString OdbcLink::masked(const QString& text) const { return maskPassword(text, password_).trimmed(); }

void OdbcLink::open(const QString& connectionString) {
    ServerLogin login;
    try {
        login = parseServerString(connectionString);
    } catch (const Error& e) {
        // A bad connection string is raised through the owner so that it also lands in the
        // connection's error list.
        owner_.fail(e);
    }
    // Stored before the attempt, because masked() needs it for the text of a failed open.
    password_ = login.password;
    login.queryTimeout = driverTimeout();
    // Qt keeps connections in a process-wide registry by name, and adding a name again replaces
    // the earlier one. The atomic counter gives every link its own, whichever thread opens it.
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("brovenal-server-%1").arg(++serial);
    // The failure is kept as text and raised after the block, when the local handle is gone and
    // the registration can be removed.
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        if (!db.isValid()) {
            failure = QStringLiteral("драйвер ODBC недоступен (нужны libqt6sql6-odbc, unixodbc и tdsodbc)");
        } else {
            const auto& d = testDriver();
            db.setDatabaseName(d ? d->connectionString(login) : freeTdsConnectionString(login));
            // Both limits are set before open(), so they already cover the connecting itself.
            db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%2")
                                     .arg(login.loginTimeout)
                                     .arg(driverTimeout()));
            if (!db.open()) failure = masked(db.lastError().databaseText());
        }
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        owner_.fail(errnum::E_FAIL, QStringLiteral("Не удается подключиться к серверу базы данных \"%1\": %2")
                                        .arg(login.host, failure));
    }
    name_ = name;
}

QString OdbcLink::adapt(const QString& sql) const {
    const auto& d = testDriver();
    if (!d) return sql;
    QString out = sql;
    bool inText = false;
    // Brackets become double quotes only outside text literals: [a]='[x]' turns into "a"='[x]'. A
    // doubled apostrophe inside a literal flips the flag twice and so leaves it as it was. The
    // rewrite hook runs last and sees the converted text.
    if (d->quoteBrackets)
        for (QChar& c : out) {
            if (c == u'\'') inText = !inText;
            if (!inText && (c == u'[' || c == u']')) c = u'"';
        }
    return d->rewrite ? d->rewrite(out) : out;
}

// Raises the last failure and doesn't return. The state is sought on the statement first and on
// the connection when the statement has none, as when no statement handle exists; it decides the
// error number. The text is the first non-empty one of Qt's database text, Qt's general text, the
// driver's diagnostic and a fixed sentence about a lost link.
void OdbcLink::failFrom(const QSqlQuery& q, const QString& context) {
    QString driverText;  // a failure Qt did not see, as of a parameter bound here
    QString state = sqlStateOf(SQL_HANDLE_STMT, statementOf(q), &driverText);
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (state.isEmpty()) state = sqlStateOf(SQL_HANDLE_DBC, handleOf(db.driver() ? db.driver()->handle() : QVariant()));
    QString text = masked(q.lastError().databaseText());
    if (text.isEmpty()) text = masked(q.lastError().text());
    if (text.isEmpty()) text = masked(driverText);
    if (text.isEmpty()) text = QStringLiteral("Связь с сервером базы данных потеряна.");
    owner_.fail(numberOfState(state), context.isEmpty() ? text : text + QStringLiteral(" (") + context + u')');
}

void OdbcLink::run(QSqlQuery& q, const QString& sql, const QVariantList& params) {
    // The hook sees the caller's SQL, before adapt() changes it.
    if (testDriver() && testDriver()->onStatement) testDriver()->onStatement(sql);
    // Must precede prepare, since the cursor type is chosen with the statement; rows can then be
    // read only once, from first to last.
    q.setForwardOnly(true);
    if (!q.prepare(adapt(sql))) failFrom(q, {});
    const SQLHANDLE st = statementOf(q);
    // The handle exists only after prepare, and both the timeout and the bindings below need it.
    if (!st) owner_.fail(errnum::E_FAIL, QStringLiteral("Связь с сервером базы данных потеряна."));
    // The login has its timeout; a statement gets one too, so no wait is endless.
    const SQLULEN timeout = static_cast<SQLULEN>(driverTimeout());
    // ODBC takes an integer attribute in the pointer argument itself, so the number is cast and
    // not passed by address.
    SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout), 0);
    // Bound here, not by Qt, which sends texts to FreeTDS as VARCHAR in
    // UTF-8 bytes: as NVARCHAR, Cyrillic survives a server of any code page.
    Parameters bound;
    if (!bound.bind(st, params)) failFrom(q, {});
    // exec() gets no values from Qt; the driver reads them from the buffers of `bound`, which
    // therefore has to live past this call.
    if (!q.exec()) failFrom(q, {});
}

// Runs a statement and notes the key the server generated for an insert. The noted key is reset by
// each call, and savepoint statements come through here as well, so it belongs to the latest
// statement only.
int OdbcLink::execute(const QString& sql, const QVariantList& params) {
    QSqlQuery q(QSqlDatabase::database(name_, false));
    run(q, sql, params);
    const int changed = q.numRowsAffected();
    static const QRegularExpression insert(QStringLiteral("^\\s*insert\\s+into\\s+(\\[[^\\]]+\\]|\"[^\"]+\"|[\\w.]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Asked only of a table whose key the server makes: elsewhere the question
    // itself fails, and would spoil a transaction on some engines.
    lastInsertId_ = 0;
    // For "insert into [tovar] ..." the table looked up is tovar. Its description is cached, so
    // the extra query runs only at the first insert into that table.
    if (const auto m = insert.match(sql); m.hasMatch() && table(bareName(m.captured(1))).generated)
        lastInsertId_ = q.lastInsertId().toLongLong();
    // The driver reports -1 when it doesn't know the count; callers get 0 instead.
    return changed < 0 ? 0 : changed;
}

// Returns a complete copy of the result, so no cursor stays open once it returns; the cost is
// memory for all the rows.
ServerRows OdbcLink::query(const QString& sql, const QVariantList& params) {
    QSqlQuery q(QSqlDatabase::database(name_, false));
    run(q, sql, params);
    ServerRows r;
    const QSqlRecord rec = q.record();
    const SQLHANDLE st = statementOf(q);
    std::vector<char> flags(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        // The driver's own type tells a yes/no column and a long text, which
        // Qt hands over as a number and a text.
        SQLLEN concise = 0;
        // ODBC numbers columns from 1. When there is no answer, `concise` stays 0 and the type
        // derived from Qt's field stands.
        if (st) SQLColAttribute(st, static_cast<SQLUSMALLINT>(i + 1), SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &concise);
        int type = fieldTypeOf(rec.field(i));
        if (concise == SQL_BIT) type = FieldType::Boolean;
        else if (concise == SQL_WLONGVARCHAR || concise == SQL_LONGVARCHAR) type = FieldType::LongVarWChar;
        flags[i] = type == FieldType::Boolean;
        r.fields.push_back(FieldInfo{rec.fieldName(i), type, {}, {}});
    }
    while (q.next()) {
        std::vector<QVariant> row(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            row[i] = readValue(q.value(i));
            // A yes/no column arrives as a number, so 1 becomes true here; a Null is an invalid
            // QVariant and stays so, not turning into false.
            if (flags[i] && row[i].isValid()) row[i] = QVariant(row[i].toBool());
        }
        r.rows.push_back(std::move(row));
    }
    // next() returns false both at the end and on a failed fetch. Without this check a link lost
    // midway would pass for a shorter result.
    if (q.lastError().isValid()) failFrom(q, {});
    return r;
}

void OdbcLink::beginTrans() {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    // Failures of begin, commit and rollback are raised as E_FAIL without looking at the SQLSTATE,
    // unlike those of statements.
    if (!db.transaction())
        owner_.fail(errnum::E_FAIL, masked(db.lastError().databaseText()));
}

void OdbcLink::commitTrans() {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.commit()) owner_.fail(errnum::E_FAIL, masked(db.lastError().databaseText()));
}

void OdbcLink::rollbackTrans() {
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.rollback()) owner_.fail(errnum::E_FAIL, masked(db.lastError().databaseText()));
}

namespace {
bool standardSavepoints() { return testDriver() && testDriver()->standardSavepoints; }
}  // namespace

// The name goes into the SQL unquoted, so it must be a plain identifier.
void OdbcLink::savepoint(const QString& name) {
    execute((standardSavepoints() ? QStringLiteral("SAVEPOINT ") : QStringLiteral("SAVE TRANSACTION ")) + name, {});
}

void OdbcLink::release(const QString& name) {
    // SQL Server keeps a savepoint until its transaction ends.
    if (standardSavepoints()) execute(QStringLiteral("RELEASE SAVEPOINT ") + name, {});
}

// With a savepoint's name, SQL Server's ROLLBACK TRANSACTION undoes only the work done since that
// savepoint and leaves the transaction open.
void OdbcLink::rollbackTo(const QString& name) {
    execute((standardSavepoints() ? QStringLiteral("ROLLBACK TO SAVEPOINT ") : QStringLiteral("ROLLBACK TRANSACTION ")) +
                name,
            {});
}

// Describes a table once and keeps the answer under its lower-case name, so later changes to the
// table aren't noticed by this link. The reference points into that cache: take what is needed
// from it before another call adds an entry.
const OdbcLink::Table& OdbcLink::table(const QString& name, const QString& written) {
    const QString id = name.toLower();
    if (auto it = tables_.constFind(id); it != tables_.constEnd()) return *it;
    QSqlQuery q(QSqlDatabase::database(name_, false));
    // As the caller's query names it, so the engine folds its letter case alike.
    const QString from = written.isEmpty() ? u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"' : written;
    // The false condition brings the column descriptions without any rows. When the name is quoted
    // here, quotes inside it are doubled.
    run(q, QStringLiteral("select * from ") + from + QStringLiteral(" where 1=0"), {});
    const QSqlRecord rec = q.record();
    Table t;
    for (int i = 0; i < rec.count(); ++i) t.columns << rec.fieldName(i);
    const QSqlIndex key = QSqlDatabase::database(name_, false).primaryIndex(name);
    // Only a key of a single integer column is recorded. A compound, textual or absent key leaves
    // `key` empty and `generated` as Table sets it initially.
    if (key.count() == 1) {
        // The index and the record come from separate requests, so the key column may not be
        // found; -1 then leads to the unknown type and no key.
        const int i = rec.indexOf(key.fieldName(0));
        const int type = i >= 0 ? rec.field(i).metaType().id() : QMetaType::UnknownType;
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt) {
            t.key = rec.fieldName(i);
            t.generated = rec.field(i).isAutoValue();
        }
    }
    // Reached only when the query succeeded, since run() throws otherwise; a failed lookup is not
    // cached and is tried again next time.
    return *tables_.insert(id, t);
}

}  // namespace platform::db
