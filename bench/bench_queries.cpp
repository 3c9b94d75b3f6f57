// Reading through OpenRecordset, and the upgrade's cost over a large shift.
#include "core/openrecordset.h"
#include "core/context.h"
#include "core/program.h"
#include "core/upgrade.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench_main.h"

namespace {

// A working database whose shift holds `rows` documents.
void fillShift(platform::db::Connection& c, int rows) {
    c.execute("delete from nakl_arh");
    c.beginTrans();
    for (int i = 0; i < rows; ++i)
        c.execute("insert into nakl_arh (point1_number, point2_number, date_utv, date_nakl, nakl_time, osn, "
                  "articl_number, sum_rozn, user_number, fiscal_document, nakl_type, discount_percent) "
                  "values (?, 10, '2026-12-19', '2026-12-19', '10:00:00', ' ', 1, ?, 5, ?, 0, 0)",
                  {1 + i % 2, 10.0 + i % 100, i % 3 == 0});
    c.commitTrans();
}

struct Shop {
    QTemporaryDir dir;
    Shop(int rows) {
        QString path = dir.filePath("ShopTmp.mdb");
        copyShippedWorkingDb(path);
        core::workstation() = core::Workstation{};
        core::setProgramFolder(dir.path());
        core::LocalConnection().open(connString(path));
        fillShift(core::LocalConnection(), rows);
    }
    ~Shop() { core::workstation() = core::Workstation{}; }
};

void BM_OpenRecordset100k(benchmark::State& state) {
    Shop shop(100000);
    for (auto _ : state) {
        auto rs = core::OpenStatic("select * from nakl_arh", core::LocalConnection());
        benchmark::DoNotOptimize(rs.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_OpenRecordset100k)->Unit(benchmark::kMillisecond);

// The upgrade runs at every start: its cost must not grow with the shift.
void BM_BaseUpdater(benchmark::State& state) {
    Shop shop(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(core::base_updater());
}
BENCHMARK(BM_BaseUpdater)->Arg(0)->Arg(200000)->Unit(benchmark::kMicrosecond);

// The connection's LIKE on patterns of many "%": linear in the text.
void BM_LikeManyPercent(benchmark::State& state) {
    Shop shop(0);
    const QString text(static_cast<int>(state.range(0)), u'a');
    QString pattern;
    for (int i = 0; i < 10; ++i) pattern += QStringLiteral("%a%b");
    for (auto _ : state) {
        auto rs = core::OpenStatic("select 1 where ? like ?", core::LocalConnection(), {text, pattern});
        benchmark::DoNotOptimize(rs.recordCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LikeManyPercent)->RangeMultiplier(4)->Range(40, 40 * 1024)->Complexity()->Unit(benchmark::kMicrosecond);

}  // namespace

BROVENAL_BENCHMARK_MAIN()
