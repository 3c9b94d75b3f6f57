// The shift reports over a large shift, each paired with the bare statements
// it must run: the Z report printed to a print sink, the X report over
// documents of alternating types, and opening the list of the shift's checks.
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

// With 3 lines each, the fixture writes 10000 documents and 30000 lines. The document count also
// bounds the clock times given below, so raising it far changes the reports' reading order.
constexpr int kDocuments = 10000;
constexpr int kLinesPerDocument = 3;

// A working database with a shift kept aside in nakl_src and list_src, and a
// back office with the two trading points and the buyer.
struct Shop {
    QTemporaryDir dir;
    // Resetting the workstation comes before the program folder and the connections are set, so
    // nothing from an earlier benchmark's shop carries over into this one.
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
        // "where 0" copies the column names and order but no rows, which lets restore() move whole
        // rows back with "select *".
        c.executeScript("create table nakl_src as select * from nakl_arh where 0;"
                        "create table list_src as select * from list_arh where 0;"
                        "update point_access set rest_kassa=0, rest_kassa_fiscal=0");
        // One transaction around all 40000 inserts spares SQLite a commit for each of them.
        platform::db::Transaction tx(c);
        // In the alternating shift the type is i % 3, the point follows i % 2 and the fiscal flag
        // i % 4. Documents i = 0, 4, 8 are thus fiscal ones of point 1 with types 0, 1, 2.
        // Neighbours within one pass never share a type, so each document becomes a run of its
        // own, the largest number of runs possible.
        for (int i = 0; i < kDocuments; ++i) {
            // Sales of checks over both points, or sales and cash movements in turn.
            const int type = alternating ? i % 3 : (i % 10 == 9 ? 1 + i % 2 : 0);
            // Sales i = 0 and i = 1 share master number 1, one at each point; other types get a
            // null master. Times step by 3 seconds from 08:00:00 to 16:19:57 for i = 9999. QTime
            // wraps at midnight, so from i = 19200 on the times would start again at 00:00:00 and
            // break the order by time.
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
        // Fills the working tables from the committed copies, so that benchmarks which never call
        // restore() themselves also start with a full shift.
        restore();
        platform::report::setPrintSink([](const platform::report::Document& d) { benchmark::DoNotOptimize(d.pages.size()); });
    }
    // The shift as it was before a Z report.
    void restore() {
        // The deletes come first so that repeated calls leave the same rows instead of doubling
        // them; smen_begin=1 undoes the 0 that a bare Z report leaves.
        core::LocalConnection().executeScript(
            "delete from nakl_arh; delete from list_arh; delete from z_arh;"
            "insert into nakl_arh select * from nakl_src; insert into list_arh select * from list_src;"
            "update settings set smen_begin=1");
    }
    // The body runs before the members are destroyed, so the workstation is reset while the
    // temporary folder still exists. The sink is cleared because it is set globally and would
    // outlive the shop.
    ~Shop() {
        platform::report::setPrintSink({});
        core::workstation() = core::Workstation{};
    }
};

// The report's statements on a bare handle: the shift's documents read in
// the report's order, summed into runs of one type per point and pass
// (fiscal first where the point prints them), the runs stored, their totals
// read back.
struct BareReport {
    // Must stay the first member: members are initialised in order of declaration, and each
    // statement below takes its handle from db.
    bench::BareFile db;
    // IMMEDIATE takes the write lock at once, so a conflict with the program's own connection to
    // the same file shows here and not halfway through the report.
    bench::Bare begin{db.db(), "BEGIN IMMEDIATE"};
    bench::Bare commit{db.db(), "COMMIT"};
    bench::Bare points{db.db(), "select point_number, fiscal_print from point_access"};
    // ISO dates and HH:mm:ss times sort as text in time order; nakl_number settles documents of
    // the same second.
    bench::Bare docs{db.db(), "select nakl_number, point1_number, fiscal_document, nakl_type, articl_number, user_number,"
                              " date_utv, nakl_time, sum_rozn from nakl_arh where point1_number=?"
                              " order by point1_number, date_utv, nakl_time, nakl_number"};
    bench::Bare empty{db.db(), "delete from nakl_report"};
    bench::Bare run{db.db(), "insert into nakl_report (point1_number, fiscal_document, nakl_type, articl_number,"
                             " user_number, date_utv, sum_rozn) values (?, ?, ?, ?, ?, ?, ?)"};
    bench::Bare totals{db.db(), "select * from zQuery"};
    bench::Bare desks{db.db(), "update point_access set rest_kassa=0, rest_kassa_fiscal=0, cashier=0"};
    // The quotes are needed: without them SQLite would read First-date_utv as a subtraction.
    bench::Bare archive{db.db(), "insert into z_arh (point1_number, fiscal_document, nakl_type, user_number, date_utv,"
                                 " sum_rozn) select point1_number, fiscal_document, nakl_type, user_number,"
                                 " \"First-date_utv\", \"Sum-sum_rozn\" from zQuery"};
    bench::Bare documents{db.db(), "delete from nakl_arh"};
    bench::Bare lines{db.db(), "delete from list_arh"};
    bench::Bare shift{db.db(), "update settings set smen_begin=0"};

    // Takes the path from the open local connection, so a Shop has to be built first.
    BareReport() : db(core::LocalConnection().filePath()) {}

    struct Doc {
        int fiscal, type, articl, user;
        std::string date;
        double sum;
    };
    // Each point's documents are read once into memory and then walked once per pass, closing a
    // run whenever the type changes. Emptying nakl_report first keeps runs of the previous
    // iteration out of the totals.
    void storeRuns() {
        empty.all();
        while (points.step()) {
            const long long point = points.int64(0);
            const bool fiscalPrint = points.int64(1) != 0;
            std::vector<Doc> list;
            docs.i(1, point);
            while (docs.step())
                list.push_back({int(docs.int64(2)), int(docs.int64(3)), int(docs.int64(4)), int(docs.int64(5)),
                                std::string(docs.text(6)) + ' ' + docs.text(7), docs.real(8)});
            // SQLite refuses new bindings on a statement that was stepped and not reset, and the
            // next point binds again.
            docs.reset();
            for (int fiscal : {1, 0}) {
                if (fiscal && !fiscalPrint) continue;
                // -1 means no run is open yet; it works because the types in use are 0 and above.
                int previous = -1;
                Doc r{};
                auto flush = [&] {
                    if (previous >= 0)
                        run.i(1, point).i(2, r.fiscal).i(3, r.type).i(4, r.articl).i(5, r.user).t(6, r.date).d(7, r.sum).all();
                };
                for (const Doc& d : list) {
                    if ((d.fiscal != 0) != (fiscal != 0)) continue;
                    if (d.type != previous) {
                        flush();
                        // A run keeps the article, user and date of its first document, and only
                        // the sum grows. In the Z shift the fiscal documents i = 1, 5, 9, 13 of
                        // point 2 have types 0, 0, 2, 0 and sums 11, 15, 19, 23, giving runs of 26
                        // and 19 and then a new one starting at 23.
                        r = d;
                        previous = d.type;
                    } else {
                        r.sum += d.sum;
                    }
                }
                // No change of type follows the last run, so it is stored here; a pass without
                // documents stores nothing.
                flush();
            }
        }
        points.reset();
    }
    int readTotals() {
        int n = 0;
        while (totals.step()) ++n;
        totals.reset();
        return n;
    }
    void xReport() {
        begin.all();
        storeRuns();
        commit.all();
        if (readTotals() == 0) throw std::runtime_error("bare: no totals");
    }
    // Unlike xReport(), everything up to the closing of the shift sits in one transaction, and the
    // totals are read and archived before the documents are deleted.
    void zReport() {
        begin.all();
        desks.all();
        storeRuns();
        if (readTotals() == 0) throw std::runtime_error("bare: no totals");
        archive.all();
        documents.all();
        lines.all();
        shift.all();
        commit.all();
    }
};

void BM_ZReport(benchmark::State& state) {
    Shop shop(false);
    BareReport bare;
    // The bare Z report deletes the shift's documents, so both sides refill them before every run,
    // in the untimed step.
    bench::paired(state,
        {[&] { shop.restore(); },
         [&] {
             if (!cashdesk::ShiftReports::Command2_Click()) throw std::runtime_error("the Z report did not close the shift");
         }},
        {[&] { shop.restore(); }, [&] { bare.zReport(); }},
        bench::Unit::ms);
}
BENCHMARK(BM_ZReport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Needs no restore between runs: the bare side rewrites only nakl_report and leaves the documents
// in place.
void BM_XReportAlternatingTypes(benchmark::State& state) {
    Shop shop(true);
    BareReport bare;
    bench::paired(state,
        {{}, [&] {
             if (!cashdesk::ShiftReports::Command1_Click()) throw std::runtime_error("the X report printed nothing");
         }},
        {{}, [&] { bare.xReport(); }},
        bench::Unit::ms);
}
BENCHMARK(BM_XReportAlternatingTypes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The window's opening: the checks of the shift, then one check's lines.
void BM_OpenShiftChecks(benchmark::State& state) {
    Shop shop(false);
    bench::BareFile db(core::LocalConnection().filePath());
    // The inner query finds each check's first document and total, and the join fetches that
    // document's other fields. Documents 1 and 2 share master 1, so they give one row with total
    // 10 + 11 = 21 and time 08:00:00.
    bench::Bare checks(db.db(),
        "select f.nakl_number_master as nakl_number_master, f.point2_number as point2_number, "
        "f.date_utv as date_utv, g.total as \"Sum-sum_rozn\", f.nakl_time as \"First-nakl_time\" "
        "from (select min(nakl_number) as first_number, sum(sum_rozn) as total from nakl_arh "
        "group by nakl_number_master, point2_number, date_utv, nakl_type having nakl_type=0) as g "
        "join nakl_arh as f on f.nakl_number = g.first_number order by f.nakl_number_master, f.nakl_number");
    bench::Bare lines(db.db(),
        "select list_arh.tovar_bar_code, list_arh.tovar_name, list_arh.kol, list_arh.cena_rozn, list_arh.point_number, "
        "list_arh.kol*list_arh.cena_rozn as summa from nakl_arh inner join list_arh on "
        "nakl_arh.nakl_number=list_arh.nakl_number where nakl_arh.nakl_number_master=?");
    bench::paired(state,
        {{},
         [&] {
             cashdesk::ShiftChecks window;
             window.Form_Load();
             window.SalesList_BeforeOpen(window.SalesList().rowCount() / 2);
             if (window.TovarList().rowCount() == 0) throw std::runtime_error("no lines of the check");
         }},
        {{},
         [&] {
             std::vector<long long> masters;
             while (checks.step()) {
                 masters.push_back(checks.int64(0));
                 benchmark::DoNotOptimize(checks.readRow());
             }
             checks.reset();
             // The shift has 5000 checks, so the middle one is masters[2500], number 2501. Its
             // documents 5001 and 5002 have 3 lines each, 6 in all.
             if (masters.empty() || lines.i(1, masters[masters.size() / 2]).all() == 0)
                 throw std::runtime_error("bare: no lines of the check");
         }},
        bench::Unit::ms);
}
BENCHMARK(BM_OpenShiftChecks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BROVENAL_BENCHMARK_MAIN()
