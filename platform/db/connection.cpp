#include "platform/db/connection.h"

#include "platform/db/engineerrors.h"
#include "platform/db/odbc.h"
#include "platform/db/serverstring.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <sqlite3.h>

namespace platform::db {

// Prepared statements of one opening of a file, kept by their text. A
// statement described before its first step keeps the columns it was
// prepared with, so any change of the schema on this connection (or a
// rollback, which may undo one) retires every statement prepared before it.
class StatementCache {
public:
    // More texts than this and the one used longest ago goes.
    static constexpr int kTexts = 200;
    // Copies of one text kept idle, for reads nested over the same query.
    static constexpr size_t kCopies = 4;

    StatementCache() = default;
    ~StatementCache() {
        for (Entry& e : entries_)
            for (Idle& i : e.idle) sqlite3_finalize(i.st);
    }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // An idle statement of that text, reset and unbound, with its memo; or nullptr.
    sqlite3_stmt* take(const QByteArray& text, std::shared_ptr<const void>& memo) {
        if (schemaTouched_) retireAll();
        auto it = entries_.find(text);
        if (it == entries_.end() || it->idle.empty()) return nullptr;
        it->lastUse = ++clock_;
        Idle i = std::move(it->idle.back());
        it->idle.pop_back();
        memo = std::move(i.memo);
        return i.st;
    }
    // A statement back from its use; prepared before a schema change it goes.
    void give(const QByteArray& text, sqlite3_stmt* st, quint64 generation, std::shared_ptr<const void> memo) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (schemaTouched_) retireAll();
        if (generation != generation_) { sqlite3_finalize(st); return; }
        auto it = entries_.find(text);
        if (it == entries_.end()) {
            if (entries_.size() >= kTexts) evictOldest();
            it = entries_.insert(text, Entry{});
        }
        if (it->idle.size() >= kCopies) { sqlite3_finalize(st); return; }
        it->lastUse = ++clock_;
        it->idle.push_back({st, std::move(memo)});
    }
    quint64 generation() {
        if (schemaTouched_) retireAll();
        return generation_;
    }

    // The engine asks about every action a statement being prepared takes.
    static int watch(void* self, int action, const char* arg1, const char*, const char*, const char*) {
        bool touches = true;
        switch (action) {
        case SQLITE_READ:
        case SQLITE_SELECT:
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE:
        case SQLITE_PRAGMA:
            touches = false;
            break;
        case SQLITE_TRANSACTION:  // a rollback may undo a change of the schema
        case SQLITE_SAVEPOINT:
            touches = arg1 && qstrcmp(arg1, "ROLLBACK") == 0;
            break;
        default:
            break;
        }
        if (touches) static_cast<StatementCache*>(self)->schemaTouched_ = true;
        return SQLITE_OK;
    }

private:
    struct Idle {
        sqlite3_stmt* st;
        std::shared_ptr<const void> memo;
    };
    struct Entry {
        std::vector<Idle> idle;
        quint64 lastUse = 0;
    };
    QHash<QByteArray, Entry> entries_;
    quint64 clock_ = 0;
    quint64 generation_ = 0;
    bool schemaTouched_ = false;

    void retireAll() {
        schemaTouched_ = false;
        ++generation_;
        for (Entry& e : entries_)
            for (Idle& i : e.idle) sqlite3_finalize(i.st);
        entries_.clear();
    }
    void evictOldest() {
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->lastUse < oldest->lastUse) oldest = it;
        for (Idle& i : oldest->idle) sqlite3_finalize(i.st);
        entries_.erase(oldest);
    }
};

Statement::Statement(Statement&& o) noexcept
    : st_(std::exchange(o.st_, nullptr)), memo_(std::move(o.memo_)), cache_(std::move(o.cache_)),
      text_(std::move(o.text_)), generation_(o.generation_) {}

Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        reset();
        st_ = std::exchange(o.st_, nullptr);
        memo_ = std::move(o.memo_);
        cache_ = std::move(o.cache_);
        text_ = std::move(o.text_);
        generation_ = o.generation_;
    }
    return *this;
}

void Statement::reset() {
    sqlite3_stmt* st = std::exchange(st_, nullptr);
    if (!st) return;
    if (std::shared_ptr<StatementCache> cache = cache_.lock())
        cache->give(text_, st, generation_, std::move(memo_));
    else
        sqlite3_finalize(st);  // its connection was closed meanwhile
    memo_.reset();
    cache_.reset();
}

namespace {

const QString kServerPrefix = QStringLiteral("Provider=SQLOLEDB.1");

// upper(), lower() and casefold() that know Cyrillic; casefold(a) =
// casefold(b) is "=" ignoring letter case, as LIKE compares.
using Fold = QString (QString::*)() const &;
template <Fold fold>
void sqlFolded(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    QByteArray r = (QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))).*fold)().toUtf8();
    sqlite3_result_text(ctx, r.constData(), r.size(), SQLITE_TRANSIENT);
}

// One character of a LIKE pattern: a literal (letter case folded) or "_".
struct PatternChar {
    char32_t c;
    bool any;
};

// A run of pattern characters without "%".
struct Segment {
    const PatternChar* chars;
    size_t size;
};

// Does `seg` match the text at `at`?
bool segmentAt(Segment seg, const std::u32string& s, size_t at) {
    if (at + seg.size > s.size()) return false;
    for (size_t k = 0; k < seg.size; ++k)
        if (!seg.chars[k].any && seg.chars[k].c != s[at + k]) return false;
    return true;
}

// Letter case folded; ASCII without the table.
char32_t folded(char32_t c) {
    if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// The characters of an engine's text into `s`; plain ASCII without a detour through QString.
void ucs4Of(sqlite3_value* v, std::u32string& s) {
    s.clear();
    const auto* p = sqlite3_value_text(v);
    if (!p) return;
    const int n = int(std::strlen(reinterpret_cast<const char*>(p)));
    for (int i = 0; i < n; ++i) {
        if (p[i] >= 0x80) {
            s.clear();
            for (uint c : QString::fromUtf8(reinterpret_cast<const char*>(p), n).toUcs4()) s.push_back(c);
            return;
        }
        s.push_back(p[i]);
    }
}

// LIKE with % and _, an optional escape character, letter case ignored.
// The pattern is cut at its "%" into segments; the first is anchored at the
// start, the last at the end, and each between takes its leftmost place after
// the one before. A leftmost place never spoils a later segment's chances,
// so no backtracking is needed: time grows with text times pattern, not
// exponentially with the number of "%". `s` is folded in place.
bool likeMatch(const std::u32string& p, std::u32string& s, std::optional<char32_t> esc) {
    // Kept between calls: a look-up runs it on every row it reads.
    thread_local std::vector<PatternChar> chars;
    thread_local std::vector<size_t> cuts;  // where each segment begins, then the end
    chars.clear();
    cuts.assign(1, 0);
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        if (esc && c == *esc && i + 1 < p.size()) {
            chars.push_back({folded(p[++i]), false});
        } else if (c == U'%') {
            cuts.push_back(chars.size());
        } else {
            chars.push_back({c == U'_' ? 0 : folded(c), c == U'_'});
        }
    }
    cuts.push_back(chars.size());
    for (char32_t& c : s) c = folded(c);
    const size_t segments = cuts.size() - 1;
    auto segment = [&](size_t k) { return Segment{chars.data() + cuts[k], cuts[k + 1] - cuts[k]}; };

    if (segments == 1) return segment(0).size == s.size() && segmentAt(segment(0), s, 0);
    const Segment first = segment(0);
    const Segment last = segment(segments - 1);
    if (first.size + last.size > s.size() || !segmentAt(first, s, 0)) return false;
    size_t pos = first.size;
    const size_t end = s.size() - last.size;  // the last segment's place
    for (size_t k = 1; k + 1 < segments; ++k) {
        const Segment seg = segment(k);
        for (;;) {
            if (pos + seg.size > end) return false;
            if (segmentAt(seg, s, pos)) break;
            ++pos;
        }
        pos += seg.size;
    }
    return segmentAt(last, s, end);
}
void sqlLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    thread_local std::u32string pattern, text;
    std::optional<char32_t> esc;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        ucs4Of(argv[2], text);
        if (text.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = text[0];
    }
    ucs4Of(argv[0], pattern);
    ucs4Of(argv[1], text);
    sqlite3_result_int(ctx, likeMatch(pattern, text, esc) ? 1 : 0);
}

// Letter case ignored, Cyrillic included; NOCASE proper folds only ASCII.
// Back offices made by earlier builds declare their look-up columns with it.
int collateNoCase(void*, int n1, const void* p1, int n2, const void* p2) {
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    const int n = std::min(n1, n2);
    int i = 0;
    // Plain ASCII is folded in place; the rest from the first other character on.
    for (; i < n && a[i] < 0x80 && b[i] < 0x80; ++i) {
        const int ca = a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i];
        const int cb = b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i];
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i == n) return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
    const QString sa = QString::fromUtf8(reinterpret_cast<const char*>(a + i), n1 - i).toCaseFolded();
    const QString sb = QString::fromUtf8(reinterpret_cast<const char*>(b + i), n2 - i).toCaseFolded();
    const int c = sa.compare(sb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

long numberOf(int code) {
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT: return errnum::DB_E_INTEGRITY;
    case SQLITE_ERROR:
    case SQLITE_RANGE:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG: return errnum::DB_E_ERRORSINCOMMAND;
    // A reopen cures none of these: they are plain errors, never a lost connection.
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return errnum::DB_E_DAMAGED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return errnum::DB_E_LOCKED;
    case SQLITE_READONLY: return errnum::PERMISSION_DENIED;
    case SQLITE_FULL: return errnum::DISK_FULL;
    case SQLITE_IOERR: return errnum::DEVICE_IO;
    default: return errnum::E_FAIL;  // a vanished file, a dropped engine: reconnecting may help
    }
}

void bind(sqlite3_stmt* st, int i, const QVariant& raw) {
    QVariant v = toStored(raw);
    if (!v.isValid() || v.isNull()) { sqlite3_bind_null(st, i); return; }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::UChar: sqlite3_bind_int64(st, i, v.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(st, i, v.toDouble()); break;
    case QMetaType::QByteArray: {
        QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
        break;
    }
    default: {
        QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, i, t.constData(), t.size(), SQLITE_TRANSIENT);
    }
    }
}

}  // namespace

void registerFunctions(sqlite3* db) {
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "upper", 1, pure, nullptr, sqlFolded<&QString::toUpper>, nullptr, nullptr);
    sqlite3_create_function(db, "lower", 1, pure, nullptr, sqlFolded<&QString::toLower>, nullptr, nullptr);
    sqlite3_create_function(db, "casefold", 1, pure, nullptr, sqlFolded<&QString::toCaseFolded>, nullptr, nullptr);
    sqlite3_create_function(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlLike, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqlLike, nullptr, nullptr);
    sqlite3_create_collation(db, "UNOCASE", SQLITE_UTF8, nullptr, collateNoCase);
}

QVariant toStored(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QVariant();
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return value;
    }
}

Connection::Connection() = default;

Connection::~Connection() {
    dropStatements();
    if (db_) sqlite3_close_v2(db_);
}

void Connection::dropStatements() {
    if (db_) sqlite3_set_authorizer(db_, nullptr, nullptr);
    statements_.reset();
}

Dialect Connection::dialectOf(const QString& cs) {
    return cs.startsWith(kServerPrefix, Qt::CaseSensitive) ? Dialect::Server : Dialect::File;
}

namespace {
// Where the "=" of the item named `key` stands, or -1.
int itemEquals(const QString& item, const QString& key) {
    const int eq = item.indexOf(u'=');
    return eq >= 0 && item.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0 ? eq : -1;
}
}  // namespace

QString Connection::connectionStringItem(const QString& cs, const QString& key) {
    for (const QString& item : connectionStringParts(cs)) {
        const int eq = itemEquals(item, key);
        if (eq >= 0) return unquotedValue(item.mid(eq + 1));
    }
    return {};
}

QString Connection::withConnectionStringItem(const QString& cs, const QString& key, const QString& value,
                                             bool keepEmpty) {
    QStringList items = connectionStringParts(cs);
    for (int i = 0; i < items.size(); ++i) {
        const int eq = itemEquals(items[i], key);
        if (eq < 0) continue;
        if (connectionStringItem(items[i], key) == value) return cs;
        if (value.isEmpty() && !keepEmpty)
            items.removeAt(i);
        else
            items[i] = items[i].left(eq + 1) + quotedValue(value);  // the key keeps its own spelling
        return items.join(u';');
    }
    if (value.isEmpty()) return cs;
    QString s = cs;
    if (!s.isEmpty() && !s.endsWith(u';')) s += u';';
    return s + key + u'=' + quotedValue(value);
}

QString Connection::filePath() const {
    if (dialect() == Dialect::Server) return {};
    return connectionStringItem(connectionString_, QStringLiteral("Data Source"));
}

void Connection::open(const QString& cs) {
    connectionString_ = cs;
    open();
}

void Connection::open() {
    errors_.clear();
    if (isOpen()) fail(notAllowedWhile(true));
    if (!engineAvailable_) fail(errnum::E_FAIL, QStringLiteral("Ядро базы данных недоступно."));
    if (dialect() == Dialect::Server) {
        auto link = std::make_unique<OdbcLink>(*this);
        link->open(connectionString_);
        server_ = std::move(link);
        inTransaction_ = false;
        return;
    }
    QString path = filePath();
    if (path.isEmpty()) fail(errnum::E_FAIL, QStringLiteral("Не указан источник данных (Data Source)."));
    if (!QFileInfo(path).isFile()) fail(errnum::E_FAIL, QStringLiteral("Не удается найти файл '%1'.").arg(path));
    sqlite3* db = nullptr;
    // One thread uses a connection: the engine need not lock around every call.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc == SQLITE_OK) {
        registerFunctions(db);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // A file that is no database fails here rather than at the first read.
        rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        const QString msg = db ? EngineDescription(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)))
                               : EngineDescription(SQLITE_NOMEM, {});
        // A damaged or locked file is no lost connection: its own number.
        const long number = db && rc != SQLITE_CANTOPEN ? numberOf(sqlite3_extended_errcode(db)) : errnum::E_FAIL;
        if (db) sqlite3_close_v2(db);
        fail(number, QStringLiteral("Не удается открыть базу данных '%1': %2").arg(path, msg));
    }
    db_ = db;
    statements_ = std::make_shared<StatementCache>();
    sqlite3_set_authorizer(db, &StatementCache::watch, statements_.get());
    inTransaction_ = false;
}

void Connection::close() {
    errors_.clear();
    if (!isOpen()) fail(notAllowedWhile(false));
    server_.reset();
    dropStatements();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    inTransaction_ = false;
}

void Connection::beginOperation() {
    errors_.clear();
    // A closed connection leaves the provider's list empty, as the reconnect loop expects.
    if (!isOpen()) throw notAllowedWhile(false);
    if (!engineAvailable_) fail(errnum::E_FAIL, QStringLiteral("Связь с базой данных потеряна."));
    if (std::optional<FaultSeam::Fault> f = faults_.next())
        fail(f->lostEngine ? errnum::E_FAIL : f->number, f->description);
}

void Connection::fail(long number, const QString& description) { fail(Error(number, description)); }

void Connection::fail(const Error& e) {
    errors_.append(ErrorEntry{e.number(), e.description()});
    throw e;
}

void Connection::failFromEngine(const QString& context) {
    int code = sqlite3_extended_errcode(db_);
    QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
    long number = numberOf(code);
    if (number == errnum::DB_E_ERRORSINCOMMAND && msg.startsWith(QStringLiteral("no such table")))
        number = errnum::DB_E_NOTABLE;
    const QString description = EngineDescription(code, msg);
    fail(number, context.isEmpty() ? description : description + QStringLiteral(" (") + context + u')');
}

std::optional<long> Connection::firstErrorNumber() const {
    if (errors_.isEmpty()) return std::nullopt;
    return errors_.first().number;
}

Statement Connection::prepare(const QString& sql, const QVariantList& params) {
    Statement st;
    st.text_ = sql.toUtf8();
    st.generation_ = statements_->generation();
    st.st_ = statements_->take(st.text_, st.memo_);
    if (!st.st_) {
        if (sqlite3_prepare_v2(db_, st.text_.constData(), int(st.text_.size()), &st.st_, nullptr) != SQLITE_OK)
            failFromEngine();
        if (!st.st_) return {};  // empty statement
    }
    st.cache_ = statements_;
    if (int want = sqlite3_bind_parameter_count(st.get()); want != params.size()) {
        st.reset();
        fail(errnum::DB_E_ERRORSINCOMMAND,
             QStringLiteral("Число параметров (%1) не совпадает с запросом (%2).").arg(params.size()).arg(want));
    }
    for (int i = 0; i < params.size(); ++i) bind(st.get(), i + 1, params[i]);
    return st;
}

int Connection::execute(const QString& sql, const QVariantList& params) {
    beginOperation();
    if (server_) return server_->execute(sql, params);
    // Given back only after a failure has been read from the engine.
    Statement st = prepare(sql, params);
    if (!st) return 0;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) failFromEngine();
    return sqlite3_changes(db_);
}

void Connection::executeScript(const QString& sql) {
    beginOperation();
    if (server_) {
        server_->execute(sql, {});
        return;
    }
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) failFromEngine();
}

qint64 Connection::lastInsertId() const {
    if (server_) return server_->lastInsertId();
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

void Connection::beginTrans() {
    if (server_) {
        beginOperation();
        server_->beginTrans();
    } else {
        execute(QStringLiteral("BEGIN IMMEDIATE"));
    }
    inTransaction_ = true;
}
void Connection::commitTrans() {
    if (server_) {
        beginOperation();
        server_->commitTrans();
    } else {
        execute(QStringLiteral("COMMIT"));
    }
    inTransaction_ = false;
    savepoints_ = 0;
}
void Connection::rollbackTrans() {
    inTransaction_ = false;
    savepoints_ = 0;
    if (server_) {
        errors_.clear();
        server_->rollbackTrans();
    } else if (db_ && !sqlite3_get_autocommit(db_)) {
        errors_.clear();
        if (sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK) failFromEngine();
    }
}

QString Connection::savepoint() {
    const QString name = QStringLiteral("sp%1").arg(savepoints_ + 1);
    if (server_) {
        beginOperation();
        server_->savepoint(name);
    } else {
        execute(QStringLiteral("SAVEPOINT ") + name);
    }
    ++savepoints_;
    return name;
}

void Connection::release(const QString& name) {
    if (server_) {
        beginOperation();
        server_->release(name);
    } else {
        execute(QStringLiteral("RELEASE ") + name);
    }
    --savepoints_;
}

void Connection::rollbackTo(const QString& name) {
    if (server_) {
        errors_.clear();
        server_->rollbackTo(name);
        --savepoints_;
        return;
    }
    if (!db_ || sqlite3_get_autocommit(db_)) return;
    errors_.clear();
    const QByteArray sql = QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(name).toUtf8();
    if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) failFromEngine();
    --savepoints_;
}

}  // namespace platform::db
