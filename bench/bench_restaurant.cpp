// The touch front end: showing a large category and stepping its pages, and
// the restaurant posting of a large and a small order against its bare
// statements.
#include "bench_main.h"
#include "core/context.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "platform/db/transaction.h"
#include "restaurant/menu.h"
#include "restaurant/order.h"
#include "restaurant/posting.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString readText(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// A program folder with the working database and a back office whose
// category 5 holds `dishes` dishes, each with a batch at point 1 or 2.
struct Restaurant {
    QTemporaryDir dir;
    restaurant::Restouran order;

    explicit Restaurant(int dishes) {
        core::workstation() = core::Workstation{};
        core::setProgramFolder(dir.path());
        const QString local = dir.filePath("ShopTmp.mdb");
        copyShippedWorkingDb(local);
        QDir(dir.path()).mkpath("grr");
        QDir(dir.path()).mkpath("fiscal");
        core::LocalConnection().open(connString(local));
        core::LocalConnection().execute("update settings set path_to_output=?, path_to_fiscal_printer=?, print_slips=0",
                                        {dir.filePath("grr"), dir.filePath("fiscal")});
        QFile empty(dir.filePath("db_gate.mdb"));  // an empty file is an empty database
        empty.open(QIODevice::WriteOnly);
        empty.close();
        core::MainConnection().open(connString(dir.filePath("db_gate.mdb")));
        auto& main = core::MainConnection();
        main.executeScript(readText(QStringLiteral(BROVENAL_SCHEMA_DIR "/backoffice.sql")));
        main.execute("insert into izmer (izmer_number, izmer_name) values (1, 'порц')");
        main.execute("insert into kat (kat_number, kat_name, top_kat) values (5, 'Кухня', 0)");
        platform::db::Transaction tx(main);
        for (int i = 0; i < dishes; ++i) {
            main.execute("insert into tovar (tovar_number, tovar_name, izmer_number, kat_number) values (?, ?, 1, 5)",
                         {1000 + i, QStringLiteral("Блюдо %1").arg((i * 7919) % dishes, 5, 10, QLatin1Char('0'))});
            main.execute("insert into reestr (reestr_number, point_number, tovar_number, kol, cena_rozn) values (?, ?, ?, 10, ?)",
                         {5000 + i, 1 + i % 2, 1000 + i, 10 + i % 50});
        }
        tx.commit();
        order.OpenNaklData();
        order.CreateNewGIN2();
    }
    ~Restaurant() { core::workstation() = core::Workstation{}; }

    // An order of `lines` dishes over both points, marked fiscal.
    void fill(int lines) {
        order.CreateNewGIN2();
        for (int i = 0; i < lines; ++i) order.AddTovarToList(1000 + i, 1 + i % 3);
        order.MarkFiscal(true);
    }
};

const restaurant::GridSizes Screen{10650, 9480, 10650};

// Reads every cell the view would draw of the page in view.
void drawPage(const restaurant::TileGridModel& m) {
    for (int r = 0; r < m.rowCount(); ++r)
        for (int c = 0; c < m.columnCount(); ++c) benchmark::DoNotOptimize(m.index(r, c).data());
    benchmark::DoNotOptimize(m.spans());
}

void BM_ShowCategory(benchmark::State& state) {
    Restaurant shop(static_cast<int>(state.range(0)));
    restaurant::Menu menu(shop.order);
    menu.tiles.CalcTileGrid(Screen);
    for (auto _ : state) {
        menu.ShowKat(5);
        drawPage(menu.tileGrid);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShowCategory)->Arg(35)->Arg(10000)->Unit(benchmark::kMillisecond);

// A page step costs one page of tiles, whatever the category's size.
void BM_PageStep(benchmark::State& state) {
    Restaurant shop(static_cast<int>(state.range(0)));
    restaurant::Menu menu(shop.order);
    menu.tiles.CalcTileGrid(Screen);
    menu.ShowKat(5);
    for (auto _ : state) {
        if (menu.tiles.pageShown() == menu.tiles.geometry().PageCount) menu.GoToPage(0);
        else menu.GoToPage(2);
        drawPage(menu.tileGrid);
    }
}
BENCHMARK(BM_PageStep)->Arg(70)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_PostCheck(benchmark::State& state) {
    Restaurant shop(60);
    core::LocalConnection().execute("update point_access set fiscal_print=(point_number=1)");
    for (auto _ : state) {
        state.PauseTiming();
        shop.fill(static_cast<int>(state.range(0)));
        // The fiscal program takes each receipt at once.
        QFile::remove(shop.dir.filePath("fiscal/in_chk.txt"));
        state.ResumeTiming();
        if (!restaurant::PostCheck(shop.order)) state.SkipWithError("posting failed");
    }
}
BENCHMARK(BM_PostCheck)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

// The same database changes as statements alone: no reads, no files.
void BM_PostCheckBareStatements(benchmark::State& state) {
    Restaurant shop(60);
    auto& c = core::LocalConnection();
    for (auto _ : state) {
        state.PauseTiming();
        shop.fill(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        platform::db::Transaction tx(c);
        for (int point : {1, 2}) {
            c.execute("insert into nakl_arh (point1_number, point2_number, date_utv, date_nakl, osn, articl_number, "
                      "sum_rozn, user_number, fiscal_document, nakl_time, nakl_type, discount_percent) "
                      "values (?, 10, '2026-12-19', '2026-12-19', ' ', 1, 100, 0, ?, '10:00:00', 0, 0)",
                      {point, point == 1});
            c.execute("update point_access set rest_kassa=coalesce(rest_kassa,0)+100 where point_number=?", {point});
        }
        c.execute("update settings set next_doc_number=next_doc_number+1");
        c.execute("delete from nakl");
        c.execute("delete from list");
        c.execute("insert into nakl (point1_number, point2_number, date_utv, date_nakl, articl_number, user_number, "
                  "sum_rozn) values (0, 10, '2026-12-19', '2026-12-19', 1, 0, 0)");
        tx.commit();
    }
}
BENCHMARK(BM_PostCheckBareStatements)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BROVENAL_BENCHMARK_MAIN()
