/*
 * Steps through a query's rows one at a time and gives the field names, types and values of the
 * current one. open() settles once whether State holds a prepared SQLite statement or a Recordset
 * with a server's rows, and later reads branch on s.rows. A null s_ means the reader is closed.
 * next() must have returned true before value() is called, since value() throws while onRow is
 * false.
 */
#include "platform/db/reader.h"

#include "platform/db/values.h"

#include <optional>

namespace platform::db {

struct Reader::State {
    Connection* conn = nullptr;
    sqlite3* db = nullptr;  // the connection's engine when the read began
    detail::Statement st;
    detail::Columns columns;
    std::vector<int> untyped;  // expressions still waiting for a value to tell their type
    bool onRow = false;
    // A server's rows come whole from the driver: read through a snapshot.
    std::optional<Recordset> rows;
    // Set by the first next() of a server read. The snapshot opens already standing on its first
    // row, so that call must not move it.
    bool started = false;
};

Reader::Reader() = default;
Reader::~Reader() = default;
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;

void Reader::open(const QString& sql, Connection& conn, const QVariantList& params) {
    if (s_) throw detail::objectOpen();
    // The state is built aside and reaches s_ only once the query has opened, so an open() that
    // throws leaves the reader closed and free to be opened again.
    auto s = std::make_unique<State>();
    if (conn.server()) {
        s->rows.emplace();
        s->rows->open(sql, conn, params);
        s->conn = &conn;
        s_ = std::move(s);
        return;
    }
    s->st = detail::prepareQuery(conn, sql, params);
    s->columns = detail::describeColumns(s->st);
    for (int i = 0; i < s->columns.size(); ++i)
        if (s->columns.list[i].info.type == FieldType::Empty) s->untyped.push_back(i);
    s->conn = &conn;
    s->db = conn.handle();
    s_ = std::move(s);
}

void Reader::close() {
    requireOpen();
    s_.reset();
}

bool Reader::isOpen() const { return s_ != nullptr; }

const Reader::State& Reader::requireOpen() const {
    if (!s_) throw detail::objectClosed();
    return *s_;
}

bool Reader::next() {
    requireOpen();
    State& s = *s_;
    s.onRow = false;
    if (s.rows) {
        if (s.started && !s.rows->eof()) s.rows->moveNext();
        s.started = true;
        return s.onRow = !s.rows->eof();
    }
    if (!s.st) return false;
    // Tested before the step, because the statement belongs to the engine noted in open(). It is
    // dropped ahead of either error, so a later next() just returns false.
    if (s.conn->handle() != s.db || !s.conn->engineAvailable()) {
        s.st.reset();
        s.conn->beginOperation();  // fails as any operation on that connection now would
        throw detail::objectClosed();  // reopened since: the read belonged to the old one
    }
    const int rc = sqlite3_step(s.st.get());
    if (rc == SQLITE_ROW) {
        // An expression leaves the waiting list at its first value that is not Null and keeps that
        // type for the rest of the read: with Null, 5, Null it is typed on the second row.
        std::erase_if(s.untyped, [&](int i) {
            const detail::Raw raw = detail::rawAt(s.st.get(), i);
            if (raw.type == SQLITE_NULL) return false;
            s.columns.list[i].info.type = detail::typeFromValue(raw);
            return true;
        });
        s.onRow = true;
        return true;
    }
    // Released after the failure has been read from the engine.
    struct Release {
        State& s;
        ~Release() { s.st.reset(); }
    } release{s};
    if (rc != SQLITE_DONE) s.conn->failFromEngine();
    return false;
}

int Reader::fieldCount() const {
    const State& s = requireOpen();
    return s.rows ? s.rows->fieldCount() : s.columns.size();
}

QStringList Reader::fieldNames() const {
    const State& s = requireOpen();
    return s.rows ? s.rows->fieldNames() : s.columns.names();
}

bool Reader::hasField(const QString& name) const {
    return s_ && (s_->rows ? s_->rows->hasField(name) : s_->columns.indexOf(name) >= 0);
}

FieldInfo Reader::fieldInfo(const QString& name) const {
    const State& s = requireOpen();
    if (s.rows) return s.rows->fieldInfo(name);
    return s.columns.list[s.columns.require(name)].info;
}

FieldInfo Reader::fieldInfo(int index) const {
    const State& s = requireOpen();
    return s.rows ? s.rows->fieldInfo(index) : s.columns.at(index).info;
}

QVariant Reader::value(int index) const {
    const State& s = requireOpen();
    if (s.rows) {
        // Called only to reject a bad index, so that it is reported ahead of a missing current
        // row.
        s.rows->fieldInfo(index);
        if (!s.onRow) throw detail::noCurrentRecord();
        return s.rows->value(index);
    }
    const detail::Column& c = s.columns.at(index);
    if (!s.onRow) throw detail::noCurrentRecord();
    const detail::Raw raw = detail::rawAt(s.st.get(), index);
    return detail::variantOf(detail::typedCell(raw, c.info.type, c.wantDateTime), raw);
}

QVariant Reader::value(const QString& name) const {
    const State& s = requireOpen();
    if (s.rows) {
        s.rows->fieldInfo(name);
        if (!s.onRow) throw detail::noCurrentRecord();
        return s.rows->value(name);
    }
    return value(s.columns.require(name));
}

}  // namespace platform::db
