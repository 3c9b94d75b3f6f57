// Posting a fiscal check of 100 lines over two trading points (one of them
// fiscal, the emulated printer, no slip), beside the bare statements that such a posting
// must run in one transaction on the same file.
#include "cashier/posting.h"
#include "core/context.h"
#include "core/frontstate.h"
#include "core/program.h"
#include "platform/db/recordset.h"
#include "platform/fiscal/emulator.h"
#include "platform/ui/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench_main.h"

namespace {

constexpr int kLines = 100;

struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<platform::fiscal::FiscalPrinterDriver> printer;
    std::unique_ptr<cashier::CheckPosting> posting;

    Shop() {
        const QString local = dir.filePath("ShopTmp.mdb");
        copyShippedWorkingDb(local);
        QDir(dir.path()).mkpath("grr");
        core::workstation() = core::Workstation{};
        core::setProgramFolder(dir.path());
        core::LocalConnection().open(connString(local));
        core::LocalConnection().executeScript(
            "update settings set path_to_output='" + dir.filePath("grr") +
            "', fp_enable=1, print_slips=0, point2_number=15, articl_number=2;"
            "delete from point_access;"
            "insert into point_access (point_number, fiscal_print, rest_kassa, rest_kassa_fiscal, cashier)"
            " values (1, 0, 0, 0, 0), (2, 1, 0, 0, 0)");
        // The back office: one user, the two points and the buyer.
        QFile office(dir.filePath("db_gate.mdb"));
        office.open(QIODevice::WriteOnly);  // an empty file is an empty database
        office.close();
        core::MainConnection().open(connString(office.fileName()));
        core::MainConnection().executeScript(
            "create table \"user\" (user_number integer primary key, user_name text, user_passwd text,"
            " cash_report_access bit, admin bit, negative_rests bit);"
            "create table point (point_number integer primary key, name_point text, closed bit, post integer,"
            " card_activated bit, discount_card_percent double);"
            "insert into \"user\" (user_number, user_name) values (7, 'Кассир');"
            "insert into point (point_number, name_point, post) values (1, 'Магазин', 0), (2, 'Бар', 0),"
            " (15, 'Покупатель', 1)");
        core::form1State().UserNumber = 7;

        auto emu = std::make_unique<platform::fiscal::FiscalEmulator>(dir.path());
        QString answer;
        emu->FpOpenPort(1);
        emu->FpSetup("1", "0");
        emu->FpCommand("SmenBegin", 0, "0", answer);
        printer = std::move(emu);
        posting = std::make_unique<cashier::CheckPosting>(
            core::LocalConnection(), printer,
            [this] { return std::make_unique<platform::fiscal::FiscalEmulator>(dir.path()); },
            platform::ui::clock());
        posting->window.approvePayment = [](const QString&) { return true; };
        posting->window.serverTime = [] { return platform::ui::clock().now(); };
        posting->window.buyerCaption = [] { return QStringLiteral("Покупатель"); };  // the window's label
    }
    ~Shop() { core::workstation() = core::Workstation{}; }

    // A new check of 100 lines, half at each point, with an empty shift and
    // the exchange folder collected by the back office.
    void newCheck() {
        QDir grr(dir.filePath("grr"));
        for (const QString& f : grr.entryList(QDir::Files))
            grr.remove(f);
        auto& c = core::LocalConnection();
        c.beginTrans();
        c.execute("delete from nakl_arh");
        c.execute("delete from list_arh");
        c.execute("delete from list");
        c.execute("delete from nakl");
        c.execute("insert into nakl (point1_number, point2_number, date_utv, date_nakl, articl_number, user_number,"
                  " sum_rozn) values (0, 15, date('now'), date('now'), 2, 7, 0)");
        for (int i = 0; i < kLines; ++i)
            c.execute("insert into list (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, reestr_number,"
                      " tovar_code_number, point_number) values (?, ?, 'шт', ?, ?, ?, ?, ?)",
                      {QString::number(4820000000000LL + i), QStringLiteral("Товар %1").arg(i), 1.0 + i % 3,
                       9.99 + i, 5000 + i, 100 + i, 1 + i % 2});
        c.commitTrans();
    }
};

void BM_PostCheck100Lines(benchmark::State& state) {
    Shop shop;
    for (auto _ : state) {
        state.PauseTiming();
        shop.newCheck();
        state.ResumeTiming();
        shop.posting->btnApproveFiscal_Click();
    }
    platform::db::Recordset docs;
    docs.open("select count(*) as n from nakl_arh", core::LocalConnection());
    if (docs.value("n").toInt() != 2) state.SkipWithError("the check was not posted");
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PostCheck100Lines)->Unit(benchmark::kMillisecond);

// The statements alone: what the database must do for that posting at the least.
void BM_BareStatements100Lines(benchmark::State& state) {
    Shop shop;
    auto& c = core::LocalConnection();
    for (auto _ : state) {
        state.PauseTiming();
        shop.newCheck();
        state.ResumeTiming();
        c.beginTrans();
        c.execute("update nakl set date_utv=date('now')");
        for (int point = 1; point <= 2; ++point) {
            c.execute("insert into nakl_arh (point1_number, point2_number, date_utv, date_nakl, osn, articl_number,"
                      " sum_rozn, user_number, fiscal_document, nakl_time, nakl_type, discount_percent,"
                      " nakl_number_master) select ?, 15, date('now'), date('now'), ' ', 2, sum(kol*cena_rozn), 7,"
                      " ?, time('now'), 0, 0, 1 from list where point_number=?",
                      {point, point == 2, point});
            const QString desk = point == 2 ? "rest_kassa_fiscal" : "rest_kassa";
            c.execute("update point_access set " + desk + "=coalesce(" + desk +
                          ",0)+(select sum(kol*cena_rozn) from list where point_number=?), cashier=7"
                          " where point_number=?",
                      {point, point});
        }
        c.execute("update settings set next_doc_number=coalesce(next_doc_number,0)+1");
        c.execute("insert into list_arh (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, reestr_number,"
                  " tovar_code_number, point_number, nakl_number) select list.tovar_bar_code, list.tovar_name,"
                  " list.izmer_name, list.kol, list.cena_rozn, list.reestr_number, list.tovar_code_number,"
                  " list.point_number, nakl_arh.nakl_number from list inner join nakl_arh on"
                  " list.point_number=nakl_arh.point1_number where nakl_arh.nakl_number_master=1");
        c.execute("delete from nakl");
        c.execute("delete from list");
        c.execute("insert into nakl (point1_number, point2_number, date_utv, date_nakl, articl_number, user_number,"
                  " sum_rozn) values (0, 15, date('now'), date('now'), 2, 7, 0)");
        c.commitTrans();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_BareStatements100Lines)->Unit(benchmark::kMillisecond);

}  // namespace

BROVENAL_BENCHMARK_MAIN()
