// Reading through OpenRecordset, the upgrade's cost over a large shift and
// the connection's LIKE, each paired with the same statements on a bare
// handle of the same file.
#include "core/openrecordset.h"
#include "core/context.h"
#include "core/program.h"
#include "core/upgrade.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>
#include <vector>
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

// The rows read through OpenRecordset, beside a bare loop reading each value.
void BM_OpenRecordset100k(benchmark::State& state) {
    Shop shop(100000);
    bench::BareFile db(core::LocalConnection().filePath());
    bench::Bare all(db.db(), "select * from nakl_arh");
    bench::paired(state,
        {{},
         [&] {
             auto rs = core::OpenStatic("select * from nakl_arh", core::LocalConnection());
             if (rs.recordCount() != 100000) throw std::runtime_error("rows missing");
         }},
        {{},
         [&] {
             int n = 0;
             for (; all.step(); ++n) benchmark::DoNotOptimize(all.readRow());
             all.reset();
             if (n != 100000) throw std::runtime_error("bare: rows missing");
         }},
        bench::Unit::ms);
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_OpenRecordset100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The upgrade runs at every start: its cost must not grow with the shift.
// Its bare counterpart asks the engine for the same tables' columns and
// makes sure of the same indexes.
void BM_BaseUpdater(benchmark::State& state) {
    Shop shop(static_cast<int>(state.range(0)));
    bench::BareFile db(core::LocalConnection().filePath());
    // The tables the upgrade asks about, with the columns it wants in each.
    const std::pair<const char*, std::vector<const char*>> tables[] = {
        {"nakl_arh", {"nakl_number_master"}},
        {"settings", {"fp_type", "fp_enable", "fp_com", "allow_delete", "allow_minus", "path_to_database", "conf_delete",
                      "margin_left"}},
        {"point_access", {"cashier"}}};
    bench::paired(state,
        {{}, [&] {
             if (!core::base_updater()) throw std::runtime_error("the upgrade failed");
         }},
        {{},
         [&] {
             bench::Bare(db.db(), "select * from keyboard where keyboard_number=0").all();
             for (const auto& [table, columns] : tables) {
                 bench::Bare q(db.db(), (std::string("select * from ") + table + " limit 0").c_str());
                 for (const char* column : columns) {
                     bool found = false;
                     for (int c = 0; c < sqlite3_column_count(q.get()); ++c)
                         found = found || qstrcmp(sqlite3_column_name(q.get(), c), column) == 0;
                     if (!found) throw std::runtime_error(std::string("bare: no column ") + column);
                 }
             }
             bench::exec(db.db(), "CREATE INDEX IF NOT EXISTS list_arh_nakl_number ON list_arh (nakl_number);"
                                  "CREATE INDEX IF NOT EXISTS nakl_arh_nakl_number_master ON nakl_arh (nakl_number_master)");
         }});
}
BENCHMARK(BM_BaseUpdater)->Arg(0)->Arg(200000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// The connection's LIKE on patterns of many "%": linear in the text; the
// bare side runs the same function on the engine's own handle.
void BM_LikeManyPercent(benchmark::State& state) {
    Shop shop(0);
    bench::BareFile db(core::LocalConnection().filePath());
    bench::Bare like(db.db(), "select 1 where ? like ?");
    const QString text(static_cast<int>(state.range(0)), u'a');
    QString pattern;
    for (int i = 0; i < 10; ++i) pattern += QStringLiteral("%a%b");
    bench::paired(state,
        {{},
         [&] {
             auto rs = core::OpenStatic("select 1 where ? like ?", core::LocalConnection(), {text, pattern});
             benchmark::DoNotOptimize(rs.recordCount());
         }},
        {{}, [&] { benchmark::DoNotOptimize(like.t(1, text.toStdString()).t(2, pattern.toStdString()).all()); }});
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LikeManyPercent)->RangeMultiplier(4)->Range(40, 40 * 1024)->Complexity()->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BROVENAL_BENCHMARK_MAIN()
