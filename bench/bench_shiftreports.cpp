// The shift reports over a large shift: the Z report printed to a print
// sink beside the bare statements it must run, the X report over documents
// of alternating types, and opening the list of the shift's checks.
#include "bench_main.h"
#include "cashdesk/sales.h"
#include "cashdesk/shiftreports.h"
#include "core/context.h"
#include "core/program.h"
#include "platform/context.h"
#include "platform/db/transaction.h"
#include "platform/report/report.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kDocuments = 10000;
constexpr int kLinesPerDocument = 3;

// A working database with a shift kept aside in nakl_src and list_src, and a
// back office with the two trading points and the buyer.
struct Shop {
    QTemporaryDir dir;
    explicit Shop(bool alternating) {
        const QString path = dir.filePath("ShopTmp.mdb");
        copyShippedWorkingDb(path);
        core::workstation() = core::Workstation{};
        core::setProgramFolder(dir.path());
        QFile backOffice(dir.filePath("db_gate.mdb"));
        backOffice.open(QIODevice::WriteOnly);  // an empty file is an empty database
        backOffice.close();
        core::MainConnection().open(connString(backOffice.fileName()));
        core::MainConnection().executeScript(
            "create table point (point_number integer primary key, name_point text);"
            "insert into point values (1, 'Магазин'), (2, 'Бар'), (10, 'Покупатель')");
        auto& c = core::LocalConnection();
        c.open(connString(path));
        c.executeScript("create table nakl_src as select * from nakl_arh where 0;"
                        "create table list_src as select * from list_arh where 0;"
                        "update point_access set rest_kassa=0, rest_kassa_fiscal=0");
        platform::db::Transaction tx(c);
        for (int i = 0; i < kDocuments; ++i) {
            // Sales of checks over both points, or sales and cash movements in turn.
            const int type = alternating ? i % 3 : (i % 10 == 9 ? 1 + i % 2 : 0);
            c.execute("insert into nakl_src (nakl_number, nakl_number_master, point1_number, point2_number, date_utv,"
                      " date_nakl, nakl_time, osn, articl_number, sum_rozn, user_number, fiscal_document, nakl_type,"
                      " discount_percent) values (?, ?, ?, 10, '2026-12-19', '2026-12-19', ?, ' ', 1, ?, ?, ?, ?, 0)",
                      {i + 1, type == 0 ? QVariant(1 + i / 2) : QVariant(), 1 + i % 2,
                       QTime(8, 0).addSecs(i * 3).toString("HH:mm:ss"), 10.0 + i % 100, 5 + i % 2, i % 4 < 2, type});
            for (int l = 0; l < kLinesPerDocument; ++l)
                c.execute("insert into list_src (nakl_number, tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn,"
                          " point_number) values (?, '4820000000017', 'Товар', 'шт', 1, ?, ?)",
                          {i + 1, 10.0 + l, 1 + i % 2});
        }
        tx.commit();
        restore();
        platform::report::setPrintSink([](const platform::report::Document& d) { benchmark::DoNotOptimize(d.pages.size()); });
    }
    // The shift as it was before a Z report.
    void restore() {
        core::LocalConnection().executeScript(
            "delete from nakl_arh; delete from list_arh; delete from z_arh;"
            "insert into nakl_arh select * from nakl_src; insert into list_arh select * from list_src;"
            "update settings set smen_begin=1");
    }
    ~Shop() {
        platform::report::setPrintSink({});
        core::workstation() = core::Workstation{};
    }
};

void BM_ZReport(benchmark::State& state) {
    Shop shop(false);
    for (auto _ : state) {
        state.PauseTiming();
        shop.restore();
        state.ResumeTiming();
        if (!cashdesk::ShiftReports::Command2_Click()) state.SkipWithError("the Z report did not close the shift");
    }
}
BENCHMARK(BM_ZReport)->Unit(benchmark::kMillisecond);

// What the Z report cannot do without: read the shift, write its runs,
// archive and read the totals, empty the shift, in one transaction.
void BM_ZReportBareStatements(benchmark::State& state) {
    Shop shop(false);
    auto& c = core::LocalConnection();
    for (auto _ : state) {
        state.PauseTiming();
        shop.restore();
        state.ResumeTiming();
        platform::db::Transaction tx(c);
        c.execute("update point_access set rest_kassa=0, rest_kassa_fiscal=0, cashier=0");
        c.execute("delete from nakl_report");
        c.execute("insert into nakl_report (point1_number, fiscal_document, nakl_type, articl_number, user_number,"
                  " date_utv, sum_rozn) select point1_number, fiscal_document, nakl_type, articl_number, user_number,"
                  " date_utv, sum_rozn from nakl_arh order by point1_number, date_utv, nakl_time, nakl_number");
        c.execute("insert into z_arh (point1_number, fiscal_document, nakl_type, user_number, date_utv, sum_rozn)"
                  " select point1_number, fiscal_document, nakl_type, user_number, \"First-date_utv\","
                  " \"Sum-sum_rozn\" from zQuery");
        platform::db::Recordset z;
        z.open("select * from zQuery", c);
        benchmark::DoNotOptimize(z.recordCount());
        c.execute("delete from nakl_arh");
        c.execute("delete from list_arh");
        c.execute("update settings set smen_begin=0");
        tx.commit();
    }
}
BENCHMARK(BM_ZReportBareStatements)->Unit(benchmark::kMillisecond);

void BM_XReportAlternatingTypes(benchmark::State& state) {
    Shop shop(true);
    for (auto _ : state)
        if (!cashdesk::ShiftReports::Command1_Click()) state.SkipWithError("the X report printed nothing");
}
BENCHMARK(BM_XReportAlternatingTypes)->Unit(benchmark::kMillisecond);

// The window's opening: the checks of the shift, then one check's lines.
void BM_OpenShiftChecks(benchmark::State& state) {
    Shop shop(false);
    for (auto _ : state) {
        cashdesk::ShiftChecks checks;
        checks.Form_Load();
        checks.SalesList_BeforeOpen(checks.SalesList().rowCount() / 2);
        benchmark::DoNotOptimize(checks.TovarList().rowCount());
    }
}
BENCHMARK(BM_OpenShiftChecks)->Unit(benchmark::kMillisecond);

}  // namespace

BROVENAL_BENCHMARK_MAIN()
