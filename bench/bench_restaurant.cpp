// The touch front end: showing a large category and stepping its pages, and
// the restaurant posting of a large and a small order, each paired with its
// bare counterpart: the category's query, and the posting's statements over
// the order's lines with the same files written, flushed and renamed.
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
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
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

// The category's two queries on a bare handle, their rows kept as the tiles keep them.
struct BareCategory {
    bench::BareFile db;
    bench::Bare categories{db.db(), "select kat_number, kat_name from kat where top_kat=? order by kat_name"};
    bench::Bare goods{db.db(), "select tovar_number, tovar_name from tovar where kat_number=? order by tovar_name"};
    std::vector<std::pair<int, QString>> items;
    BareCategory() : db(core::MainConnection().filePath()) {}
    void read(bench::Bare& q, int kat) {
        q.i(1, kat);
        while (q.step()) items.emplace_back(int(q.int64(0)), QString::fromUtf8(q.text(1)));
        q.reset();
    }
    void run(int kat) {
        items.clear();
        read(categories, kat);
        read(goods, kat);
        if (items.empty()) throw std::runtime_error("bare: an empty category");
    }
};

void BM_ShowCategory(benchmark::State& state) {
    Restaurant shop(static_cast<int>(state.range(0)));
    restaurant::Menu menu(shop.order);
    menu.tiles.CalcTileGrid(Screen);
    BareCategory bare;
    bench::paired(state,
        {{},
         [&] {
             if (menu.ShowKat(5) != restaurant::ShowKatResult::Shown) throw std::runtime_error("the category is not shown");
             drawPage(menu.tileGrid);
         }},
        {{}, [&] { bare.run(5); }});
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShowCategory)->Arg(35)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// A page step costs one page of tiles, whatever the category's size; its
// bare counterpart copies one page of the category's names, held in memory.
void BM_PageStep(benchmark::State& state) {
    Restaurant shop(static_cast<int>(state.range(0)));
    restaurant::Menu menu(shop.order);
    menu.tiles.CalcTileGrid(Screen);
    menu.ShowKat(5);
    BareCategory category;
    category.run(5);
    const size_t page = size_t(menu.tileGrid.rowCount() * menu.tileGrid.columnCount());
    std::vector<QString> cells(page);
    size_t first = 0;
    bench::paired(state,
        {{},
         [&] {
             if (menu.tiles.pageShown() == menu.tiles.geometry().PageCount) menu.GoToPage(0);
             else menu.GoToPage(2);
             drawPage(menu.tileGrid);
         }},
        {{},
         [&] {
             first = first + page < category.items.size() ? first + page : 0;
             for (size_t i = 0; i < page; ++i)
                 cells[i] = first + i < category.items.size() ? category.items[first + i].second : QString();
             benchmark::DoNotOptimize(cells.data());
         }});
}
BENCHMARK(BM_PageStep)->Arg(70)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

using namespace bench;

// The posting's bare counterpart: the posting's record written whole first;
// per point its lines read and summed, its exchange file (and the fiscal
// receipt's queue file) written and flushed, the document, the counter and
// the desk in one transaction with the order emptied; then the files
// renamed, the record removed and the receipt handed to the fiscal folder
// under its ".handing" mark. The files' bytes are those of one posting of
// the program.
struct BarePosting {
    bench::BareFile db;
    QString folder;
    QList<QByteArray> exchangeFiles;
    QByteArray receipt;
    bench::Bare points{db.db(), "select point_number, fiscal_print from point_access"};
    bench::Bare lines{db.db(), "select * from list where point_number=? order by list_number"};
    bench::Bare sum{db.db(), "select sum(kol*cena_rozn) from list where point_number=?"};
    bench::Bare begin{db.db(), "BEGIN IMMEDIATE"};
    bench::Bare commit{db.db(), "COMMIT"};
    bench::Bare document{db.db(),
        "insert into nakl_arh (point1_number, point2_number, date_utv, date_nakl, osn, articl_number, sum_rozn,"
        " user_number, fiscal_document, nakl_time, nakl_type, discount_percent) select ?, point2_number, date_utv,"
        " date_utv, ' ', articl_number, ?, user_number, ?, time('now'), 0, 0 from nakl"};
    bench::Bare counter{db.db(), "update settings set next_doc_number=coalesce(next_doc_number,0)+1"};
    bench::Bare desk{db.db(), "update point_access set rest_kassa=coalesce(rest_kassa,0)+? where point_number=?"};
    bench::Bare fiscalDesk{db.db(),
        "update point_access set rest_kassa_fiscal=coalesce(rest_kassa_fiscal,0)+? where point_number=?"};
    bench::Bare emptyHeader{db.db(), "delete from nakl"};
    bench::Bare emptyLines{db.db(), "delete from list"};
    bench::Bare newHeader{db.db(), "insert into nakl (point1_number, point2_number, date_utv, date_nakl, articl_number,"
                                   " user_number, sum_rozn) values (0, 10, date('now'), date('now'), 1, 0, 0)"};

    // The reference posting of `shop`'s filled order gives the files' bytes.
    explicit BarePosting(Restaurant& shop)
        : db(core::LocalConnection().filePath()), folder(shop.dir.filePath("bare")) {
        QDir().mkpath(folder);
        QFile::remove(shop.dir.filePath("fiscal/in_chk.txt"));
        if (!restaurant::PostCheck(shop.order)) throw std::runtime_error("the reference posting failed");
        QDir grr(shop.dir.filePath("grr"));
        for (const QString& f : grr.entryList({"*.grr"}, QDir::Files)) {
            exchangeFiles << readAll(grr.filePath(f));
            grr.remove(f);
        }
        receipt = readAll(shop.dir.filePath("fiscal/in_chk.txt"));
    }

    void run() {
        QStringList staged, names;
        QString queued;
        // The record, written whole under ".tmp", flushed and renamed, before the first file.
        const QString record = folder + QStringLiteral("/record.txt");
        writeDurably(record + QStringLiteral(".tmp"), QByteArray(160, 'r'));
        renameFile(record + QStringLiteral(".tmp"), record);
        begin.all();
        int file = 0;
        while (points.step()) {
            const long long point = points.int64(0);
            const bool fiscal = points.int64(1) != 0;
            lines.i(1, point);
            int n = 0;
            for (; lines.step(); ++n) benchmark::DoNotOptimize(lines.readRow());
            lines.reset();
            if (n == 0) continue;
            if (!sum.i(1, point).step()) throw std::runtime_error("bare: no sum");
            const double total = sum.real(0);
            sum.reset();
            staged << folder + QStringLiteral("/GIN%1.tmp").arg(file);
            names << folder + QStringLiteral("/GIN%1.grr").arg(file);
            writeDurably(staged.last(), exchangeFiles.value(file++));
            document.i(1, point).d(2, total).i(3, fiscal).all();
            if (fiscal) {
                counter.all();
                queued = folder + QStringLiteral("/in_chk_1.txt");
                writeDurably(queued + QStringLiteral(".tmp"), receipt);
            }
            (fiscal ? fiscalDesk : desk).d(1, total).i(2, point).all();
        }
        points.reset();
        emptyHeader.all();
        emptyLines.all();
        newHeader.all();
        commit.all();
        for (int i = 0; i < staged.size(); ++i) renameFile(staged[i], names[i]);
        if (queued.isEmpty()) throw std::runtime_error("bare: no fiscal receipt");
        renameFile(queued + QStringLiteral(".tmp"), queued);
        // Every file named: the record goes, its removal made durable.
        if (::unlink(QFile::encodeName(record).constData()) != 0) throw std::runtime_error("no record to remove");
        syncFolder(folder);
        // The hand-over to the fiscal program: the copy flushed, the queued file marked ".handing".
        const QString handed = folder + QStringLiteral("/in_chk.txt");
        writeDurably(folder + QStringLiteral("/in_chk.tmp"), readAll(queued));
        renameFile(queued, queued + QStringLiteral(".handing"));
        queued += QStringLiteral(".handing");
        if (::renameat2(AT_FDCWD, QFile::encodeName(folder + "/in_chk.tmp").constData(), AT_FDCWD,
                        QFile::encodeName(handed).constData(), RENAME_NOREPLACE) != 0)
            throw std::runtime_error("hand-over failed");
        if (::unlink(QFile::encodeName(queued).constData()) != 0) throw std::runtime_error("no queued receipt");
    }
    void collect() {
        QDir d(folder);
        for (const QString& f : d.entryList(QDir::Files)) d.remove(f);
    }
};

void BM_PostCheck(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    Restaurant shop(60);
    core::LocalConnection().execute("update point_access set fiscal_print=(point_number=1)");
    shop.fill(lines);
    BarePosting bare(shop);
    bench::paired(state,
        {[&] {
             shop.fill(lines);
             // The fiscal program takes each receipt at once.
             QFile::remove(shop.dir.filePath("fiscal/in_chk.txt"));
         },
         [&] {
             if (!restaurant::PostCheck(shop.order)) throw std::runtime_error("posting failed");
         }},
        {[&] {
             shop.fill(lines);
             bare.collect();
         },
         [&] { bare.run(); }},
        bench::Unit::ms);
}
BENCHMARK(BM_PostCheck)->Arg(1)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BROVENAL_BENCHMARK_MAIN()
