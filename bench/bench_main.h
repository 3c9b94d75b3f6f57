#pragma once
// The main of every benchmark program: the Qt application the code under
// measure needs (the report engine measures its fonts), then Google Benchmark.
// And the pairing every program figure goes through: the program and its
// bare counterpart measured in turn inside one benchmark.
#include "platform/db/connection.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

// A file connection string, as the shop's own.
inline QString connString(const QString& path) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path +
           QStringLiteral(";Persist Security Info=0");
}

// The shipped working database copied to `path`, writable.
inline void copyShippedWorkingDb(const QString& path) {
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(BROVENAL_SHIPPED_DB), path))
        throw std::runtime_error("cannot copy the shipped working database to " + path.toStdString());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

namespace bench {

using Clock = std::chrono::steady_clock;

// A bare statement on an engine handle, every prepare and step checked.
class Bare {
public:
    Bare(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK || !st_)
            throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in " + sql);
    }
    ~Bare() { sqlite3_finalize(st_); }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;

    Bare& i(int col, long long v) { check(sqlite3_bind_int64(st_, col, v)); return *this; }
    Bare& d(int col, double v) { check(sqlite3_bind_double(st_, col, v)); return *this; }
    Bare& t(int col, const std::string& v) {
        check(sqlite3_bind_text(st_, col, v.c_str(), int(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Bare& t(int col, const char* v) { check(sqlite3_bind_text(st_, col, v, -1, SQLITE_TRANSIENT)); return *this; }
    // One step: true on a row, false when done.
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        return false;
    }
    // Every row, then reset for the next use; the rows counted.
    int all() {
        int n = 0;
        while (step()) ++n;
        reset();
        return n;
    }
    void reset() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    long long int64(int col) const { return sqlite3_column_int64(st_, col); }
    double real(int col) const { return sqlite3_column_double(st_, col); }
    const char* text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
        return p ? p : "";
    }
    // Every value of the current row in its stored form.
    long long readRow() const {
        long long sum = 0;
        for (int c = 0; c < sqlite3_column_count(st_); ++c) switch (sqlite3_column_type(st_, c)) {
            case SQLITE_INTEGER: sum += sqlite3_column_int64(st_, c); break;
            case SQLITE_FLOAT: sum += static_cast<long long>(sqlite3_column_double(st_, c)); break;
            case SQLITE_NULL: break;
            default: sum += sqlite3_column_bytes(st_, c) + *text(c);
            }
        return sum;
    }
    sqlite3_stmt* get() const { return st_; }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

inline void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : "sqlite error";
        sqlite3_free(err);
        throw std::runtime_error(m + " in " + sql.substr(0, 80));
    }
}

// An engine handle on a file opened as the program opens it (its own
// functions and collation with it); the handle is the connection's.
class BareFile {
public:
    explicit BareFile(const QString& path) { c_.open(connString(path)); }
    sqlite3* db() const { return c_.handle(); }

private:
    platform::db::Connection c_;
};

// Plain file calls, each checked, for the bare sides' durable work.
inline int openFile(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error("cannot open " + path.toStdString());
    return fd;
}
inline void writeAll(int fd, const QByteArray& bytes) {
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) throw std::runtime_error("short write");
}
inline void syncClose(int fd) {
    if (::fsync(fd) != 0) throw std::runtime_error("fsync failed");
    ::close(fd);
}
inline void appendFile(const QString& path, const QByteArray& bytes, bool sync) {
    const int fd = openFile(path, O_WRONLY | O_CREAT | O_APPEND);
    writeAll(fd, bytes);
    if (sync) syncClose(fd);
    else ::close(fd);
}
inline void syncFolder(const QString& path) { syncClose(openFile(path, O_RDONLY | O_DIRECTORY)); }
inline void writeDurably(const QString& path, const QByteArray& bytes) {
    const int fd = openFile(path, O_WRONLY | O_CREAT | O_TRUNC);
    writeAll(fd, bytes);
    syncClose(fd);
}
// Renamed, and the new name made durable unless the caller does it for several.
inline void renameFile(const QString& from, const QString& to, bool sync = true) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw std::runtime_error("cannot rename " + from.toStdString());
    if (sync) syncFolder(QFileInfo(to).absolutePath());
}
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

// One side of a pair: `setup` runs untimed before each `run`.
struct Side {
    std::function<void()> setup;
    std::function<void()> run;
};

enum class Unit { us, ms };

namespace detail {
inline double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}
}  // namespace detail

// The program and its bare counterpart in turn, the order swapped at each
// iteration (program, bare, bare, program, ...) so that both meet the same
// moment of a shared machine and neither always finds the other's warm
// cache. The benchmark's time is the program's (register with
// UseManualTime()); the counters give both sides' p50 and p99 and the
// ratios program / bare of each.
inline void paired(benchmark::State& state, const Side& program, const Side& bare, Unit unit = Unit::us) {
    std::vector<double> prog, base;
    auto timed = [&](const Side& side, std::vector<double>& into) {
        if (side.setup) side.setup();
        const auto t0 = Clock::now();
        side.run();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        into.push_back(s);
        return s;
    };
    bool programFirst = true;
    for (auto _ : state) {
        double s;
        try {
            if (programFirst) {
                s = timed(program, prog);
                timed(bare, base);
            } else {
                timed(bare, base);
                s = timed(program, prog);
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        programFirst = !programFirst;
        state.SetIterationTime(s);
    }
    const double scale = unit == Unit::ms ? 1e3 : 1e6;
    const char* suffix = unit == Unit::ms ? "_ms" : "_us";
    auto put = [&](const std::string& name, double v) { state.counters[name] = benchmark::Counter(v); };
    for (auto [q, name] : {std::pair{0.50, "p50"}, std::pair{0.99, "p99"}}) {
        const double p = detail::percentile(prog, q), b = detail::percentile(base, q);
        put(std::string(name) + suffix, p * scale);
        put(std::string("bare_") + name + suffix, b * scale);
        put(std::string("ratio_") + name, b > 0 ? p / b : 0);
    }
}

}  // namespace bench

#define BROVENAL_BENCHMARK_MAIN()                   \
    int main(int argc, char** argv) {              \
        qputenv("QT_QPA_PLATFORM", "offscreen");   \
        QGuiApplication app(argc, argv);           \
        benchmark::Initialize(&argc, argv);        \
        benchmark::RunSpecifiedBenchmarks();       \
        benchmark::Shutdown();                     \
        return 0;                                  \
    }
