// The snapshot's cost per row beside a bare engine loop over the same
// values, and the forward reader's; heap bytes held and at the peak.
#include "platform/db/reader.h"
#include "platform/db/recordset.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>
#include <sqlite3.h>

// Every heap block of the process (Qt's and the engine's too) is counted
// through these, so that a snapshot's bytes can be read off as a delta.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);
void __libc_free(void*);
}

namespace {

std::atomic<long long> heapNow{0};
std::atomic<long long> heapPeak{0};

void* counted(void* p) {
    if (p) {
        long long now = heapNow += static_cast<long long>(malloc_usable_size(p));
        long long peak = heapPeak.load(std::memory_order_relaxed);
        while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
    }
    return p;
}
void uncount(void* p) {
    if (p) heapNow -= static_cast<long long>(malloc_usable_size(p));
}

}  // namespace

extern "C" {
void* malloc(size_t n) noexcept { return counted(__libc_malloc(n)); }
void* calloc(size_t n, size_t m) noexcept { return counted(__libc_calloc(n, m)); }
void* realloc(void* p, size_t n) noexcept {
    uncount(p);
    void* q = __libc_realloc(p, n);
    if (!q && n && p) counted(p);  // the old block stays
    return counted(q);
}
void free(void* p) noexcept {
    uncount(p);
    __libc_free(p);
}
void* memalign(size_t a, size_t n) noexcept { return counted(__libc_memalign(a, n)); }
void* aligned_alloc(size_t a, size_t n) noexcept { return counted(__libc_memalign(a, n)); }
int posix_memalign(void** out, size_t a, size_t n) noexcept {
    void* p = counted(__libc_memalign(a, n));
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n) noexcept { return counted(__libc_valloc(n)); }
void* pvalloc(size_t n) noexcept { return counted(__libc_pvalloc(n)); }
}

namespace {

using platform::db::Connection;
using platform::db::Reader;
using platform::db::Recordset;

constexpr int kRows = 1000000;
const char* const kQuery = "select id, point, sum, note, day, fiscal from snap";

// One shift-sized table of six columns: two integers, a double, a short
// text, a date and a yes/no; made once for the whole run.
struct Table {
    QTemporaryDir dir;
    QString path;
    Connection conn;
    Table() {
        path = dir.filePath("snap.mdb");
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db,
                     "create table snap (id INTEGER PRIMARY KEY, point INTEGER, sum DOUBLE, note TEXT(40), "
                     "day DATE, fiscal BIT); begin",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "insert into snap values (?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            QByteArray note = "check " + QByteArray::number(i % 1000);
            QByteArray day = QByteArray("2026-12-") + QByteArray::number(10 + i % 20);
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_int(st, 2, 1 + i % 7);
            sqlite3_bind_double(st, 3, (i % 4000) * 0.25);
            sqlite3_bind_text(st, 4, note.constData(), note.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, day.constData(), day.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 6, i % 2);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        conn.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path);
    }
};

Table& table() {
    static Table t;
    return t;
}

// The floor: step through the rows and read each value in its stored form.
long long bareLoop(Connection& c) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c.handle(), kQuery, -1, &st, nullptr);
    long long sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 1);
        sum += static_cast<long long>(sqlite3_column_double(st, 2));
        sum += sqlite3_column_text(st, 3)[0] + sqlite3_column_bytes(st, 3);
        sum += sqlite3_column_text(st, 4)[9] + sqlite3_column_bytes(st, 4);
        sum += sqlite3_column_int64(st, 5);
    }
    sqlite3_finalize(st);
    return sum;
}

double secondsOf(auto&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each timed iteration is paired with a bare loop run just before it, so
// that the ratio holds while the machine's load comes and goes.
template <class F>
void timedBesideBare(benchmark::State& state, F&& body) {
    Connection& c = table().conn;
    double total = 0, bare = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bare += secondsOf([&] { benchmark::DoNotOptimize(bareLoop(c)); });
        state.ResumeTiming();
        double s = secondsOf([&] { body(c); });
        state.SetIterationTime(s);
        total += s;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["ns_per_row"] = benchmark::Counter(total * 1e9 / kRows / state.iterations());
    state.counters["bare_ns_per_row"] = benchmark::Counter(bare * 1e9 / kRows / state.iterations());
    state.counters["x_bare"] = benchmark::Counter(total / bare);
}

void BM_BareStepLoop(benchmark::State& state) {
    timedBesideBare(state, [](Connection& c) { benchmark::DoNotOptimize(bareLoop(c)); });
}
BENCHMARK(BM_BareStepLoop)->Unit(benchmark::kMillisecond)->UseManualTime();

// Taking the snapshot and letting it go; the heap bytes it holds once open
// and at the peak of the open, both above what was in use before.
void BM_SnapshotOpen(benchmark::State& state) {
    long long held = 0, peak = 0;
    timedBesideBare(state, [&](Connection& c) {
        long long before = heapNow;
        heapPeak = before;
        Recordset rs;
        rs.open(kQuery, c);
        held = heapNow - before;
        peak = heapPeak - before;
        benchmark::DoNotOptimize(rs.recordCount());
    });
    state.counters["bytes_per_row"] = benchmark::Counter(static_cast<double>(held) / kRows);
    state.counters["peak_bytes_per_row"] = benchmark::Counter(static_cast<double>(peak) / kRows);
}
BENCHMARK(BM_SnapshotOpen)->Unit(benchmark::kMillisecond)->UseManualTime();

// Reading every value once as QVariants: through a snapshot (open, then
// walk it) and through the forward reader; the heap's peak above the start.
template <class F>
void readAll(benchmark::State& state, F&& read) {
    long long peak = 0;
    timedBesideBare(state, [&](Connection& c) {
        long long before = heapNow;
        heapPeak = before;
        benchmark::DoNotOptimize(read(c));
        peak = heapPeak - before;
    });
    state.counters["peak_bytes_per_row"] = benchmark::Counter(static_cast<double>(peak) / kRows);
}

void BM_SnapshotReadAll(benchmark::State& state) {
    readAll(state, [](Connection& c) {
        Recordset rs;
        rs.open(kQuery, c);
        long long sum = 0;
        for (; !rs.eof(); rs.moveNext())
            for (int i = 0; i < 6; ++i) sum += rs.value(i).typeId();
        return sum;
    });
}
BENCHMARK(BM_SnapshotReadAll)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReaderReadAll(benchmark::State& state) {
    readAll(state, [](Connection& c) {
        Reader r;
        r.open(kQuery, c);
        long long sum = 0;
        while (r.next())
            for (int i = 0; i < 6; ++i) sum += r.value(i).typeId();
        return sum;
    });
}
BENCHMARK(BM_ReaderReadAll)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    table();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
