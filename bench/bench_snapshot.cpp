// The snapshot's cost per row beside a bare engine loop over the same
// values, and the forward reader's; heap bytes held and at the peak.
#include "bench_main.h"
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
        QFile(path).open(QIODevice::WriteOnly);  // an empty file is an empty database
        {
            bench::BareFile file(path);
            bench::exec(file.db(), "create table snap (id INTEGER PRIMARY KEY, point INTEGER, sum DOUBLE, note TEXT(40), "
                                   "day DATE, fiscal BIT); begin");
            bench::Bare st(file.db(), "insert into snap values (?, ?, ?, ?, ?, ?)");
            for (int i = 1; i <= kRows; ++i)
                st.i(1, i).i(2, 1 + i % 7).d(3, (i % 4000) * 0.25).t(4, "check " + std::to_string(i % 1000))
                    .t(5, "2026-12-" + std::to_string(10 + i % 20)).i(6, i % 2).all();
            bench::exec(file.db(), "commit");
        }
        conn.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path);
    }
};

Table& table() {
    static Table t;
    return t;
}

// The floor: step through the rows and read each value in its stored form.
long long bareLoop(Connection& c) {
    static bench::Bare st(c.handle(), kQuery);
    long long sum = 0;
    while (st.step()) {
        sum += st.int64(0) + st.int64(1);
        sum += static_cast<long long>(st.real(2));
        sum += st.text(3)[0] + sqlite3_column_bytes(st.get(), 3);
        sum += st.text(4)[9] + sqlite3_column_bytes(st.get(), 4);
        sum += st.int64(5);
    }
    st.reset();
    return sum;
}

// Each figure paired with the bare loop over the same rows.
template <class F>
void timedBesideBare(benchmark::State& state, F&& body) {
    Connection& c = table().conn;
    bench::paired(state, {{}, [&] { body(c); }}, {{}, [&] { benchmark::DoNotOptimize(bareLoop(c)); }}, bench::Unit::ms);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BareStepLoop(benchmark::State& state) {
    timedBesideBare(state, [](Connection& c) { benchmark::DoNotOptimize(bareLoop(c)); });
}
BENCHMARK(BM_BareStepLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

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
BENCHMARK(BM_SnapshotOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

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
BENCHMARK(BM_SnapshotReadAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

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
BENCHMARK(BM_ReaderReadAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    table();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
