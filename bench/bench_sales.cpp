// Selling on a large back office, each figure paired with the bare SQLite
// statements that answer the same questions: a scanned code to a stored
// line, re-pricing a check by a card, the card look-ups.
#include "bench_main.h"
#include "cashier/checkgrid.h"
#include "cashier/salescheck.h"
#include "core/context.h"
#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "largebackoffice.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

constexpr long kGoods = 1000000;
constexpr long kBuyers = 100000;

// A working database of its own, the large back office, the open check.
struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<cashier::CheckGrid> grid;
    std::unique_ptr<cashier::SalesCheck> sales;
    platform::db::Recordset ListData;
    QString backOffice;

    explicit Shop(long buyers = kBuyers) {
        backOffice = bench::largeBackOffice(kGoods, buyers);
        const QString local = dir.filePath("ShopTmp.mdb");
        copyShippedWorkingDb(local);
        core::workstation() = core::Workstation{};
        core::setProgramFolder(dir.path());
        core::LocalConnection().open(connString(local));
        core::MainConnection().open(connString(backOffice));
        core::LocalConnection().execute("update settings set allow_minus=1, point2_number=10");
        auto& state = core::form1State();
        state.UserNumber = 5;
        state.Form1Data = core::OpenStatic("select * from nakl", core::LocalConnection());
        ListData = core::OpenRecordset("select * from list", core::LocalConnection(), 1, 3, 3);
        grid = std::make_unique<cashier::CheckGrid>(ListData);
        sales = std::make_unique<cashier::SalesCheck>(*grid);
        sales->CreateNewGIN();
        grid->rebind();
    }
    ~Shop() {
        sales.reset();
        grid.reset();
        core::workstation() = core::Workstation{};
    }
    void clearLines() {
        core::LocalConnection().execute("delete from list");
        grid->rebind();
    }
    // A working database for the bare side, as the program's was at the start.
    QString bareWorkingDb() const {
        const QString path = dir.filePath("BareTmp.mdb");
        copyShippedWorkingDb(path);
        bench::BareFile f(path);
        bench::exec(f.db(), "update settings set allow_minus=1, point2_number=10");
        return path;
    }
};

long pick(std::mt19937& rnd) { return 1 + long(rnd() % kGoods); }

// Binds the range [stem, stem with its last character one up) to a statement's first two parameters.
void bindPrefixRange(bench::Bare& s, const std::string& stem) {
    std::string to = stem;
    to.back() = char(to.back() + 1);
    s.t(1, stem).t(2, to);
}

// The bare statements for one code: the barcode row (a range on the fixed
// prefix), the points served, the setting, the batches, the buyer's discount,
// the line stored.
struct BareCodeToLine {
    bench::BareFile main, local;
    bench::Bare code{main.db(), "select * from tovar_code where tovar_bar_code >= ? and tovar_bar_code < ? "
                                "order by tovar_code_number limit 1"};
    bench::Bare points{local.db(), "select point_number from point_access"};
    bench::Bare setting{local.db(), "select allow_minus from settings"};
    bench::Bare batches{main.db(),
        "select reestr.reestr_number, reestr.point_number, reestr.tovar_number, tovar.tovar_name, reestr.kol, "
        "reestr.cena_rozn, izmer.izmer_name, izmer.izmer_number from (reestr inner join tovar on "
        "reestr.tovar_number = tovar.tovar_number) inner join izmer on tovar.izmer_number = izmer.izmer_number "
        "where reestr.tovar_number = ? and reestr.point_number in (1, 2) order by reestr.tovar_number, reestr.kol desc"};
    bench::Bare discount{main.db(), "select card_activated, discount_card_percent from point where point_number = ?"};
    bench::Bare insert{local.db(), "insert into list (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, "
                                   "reestr_number, tovar_code_number, point_number) values (?, ?, ?, ?, ?, ?, ?, ?)"};

    BareCodeToLine(const QString& backOffice, const QString& working) : main(backOffice), local(working) {}

    void run(const std::string& stored) {
        const std::string stem = stored.substr(0, stored.size() - 1);
        bindPrefixRange(code, stem);
        if (!code.step()) throw std::runtime_error("bare: no barcode " + stored);
        const long long tovar = code.int64(2);
        code.reset();
        points.all();
        setting.all();
        if (!batches.i(1, tovar).step()) throw std::runtime_error("bare: no batch");
        insert.t(1, stem).t(2, batches.text(3)).t(3, batches.text(6)).d(4, 1).d(5, batches.real(5))
            .i(6, batches.int64(0)).i(7, tovar).i(8, batches.int64(1));
        batches.reset();
        discount.i(1, 10).all();
        insert.all();
    }
};

// A code typed into the grid's empty row until its line is stored in
// `list`, beside the bare statements for the same code; both sides' lines
// are cleared every 100 codes, outside the timing.
void BM_CodeToLine(benchmark::State& state) {
    Shop shop;
    BareCodeToLine bare(shop.backOffice, shop.bareWorkingDb());
    std::mt19937 programCodes(1), bareCodes(1);
    long programGoods = 0, bareGoods = 0;
    int programLines = 0, bareLines = 0;
    bench::paired(state,
        {[&] {
             programGoods = pick(programCodes);
             if (++programLines % 100 == 0) shop.clearLines();
         },
         [&] {
             const QString code = QString::fromStdString(bench::barcodeOf(programGoods).scanned);
             if (!shop.grid->typeCell(shop.grid->newRowIndex(), 1, code)) throw std::runtime_error("code refused");
         }},
        {[&] {
             bareGoods = pick(bareCodes);
             if (++bareLines % 100 == 0) bench::exec(bare.local.db(), "delete from list");
         },
         [&] { bare.run(bench::barcodeOf(bareGoods).stored); }});
}
BENCHMARK(BM_CodeToLine)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A card re-pricing a check of 100 lines, beside its bare statements in one
// transaction: the buyer into the header, the discount, each line's price
// read and written.
void BM_Reprice100Lines(benchmark::State& state) {
    Shop shop;
    std::mt19937 rnd(2);
    for (int i = 0; i < 100; ++i)
        shop.grid->typeCell(shop.grid->newRowIndex(), 1, QString::fromStdString(bench::barcodeOf(pick(rnd)).scanned));
    if (shop.grid->source().recordCount() != 100) throw std::runtime_error("the check has no 100 lines");
    const QString bareLocal = shop.bareWorkingDb();
    bench::BareFile main(shop.backOffice), local(bareLocal);
    {
        bench::exec(local.db(), "insert into nakl (point2_number) values (10)");
        bench::Bare copy(local.db(), "insert into list (reestr_number, cena_rozn, kol) values (?, ?, 1)");
        auto lines = core::OpenStatic("select reestr_number, cena_rozn from list", core::LocalConnection());
        for (; !lines.eof(); lines.moveNext())
            copy.i(1, lines.value("reestr_number").toLongLong()).d(2, lines.value("cena_rozn").toDouble()).all();
    }
    bench::Bare header(local.db(), "update nakl set point2_number = ?");
    bench::Bare discount(main.db(), "select card_activated, discount_card_percent from point where point_number = ?");
    bench::Bare lines(local.db(), "select list_number, reestr_number from list");
    bench::Bare price(main.db(), "select cena_rozn from reestr where reestr_number = ?");
    bench::Bare update(local.db(), "update list set cena_rozn = ? where list_number = ?");
    int programBuyer = 0, bareBuyer = 0;
    bench::paired(state,
        {[&] { core::form1State().Form1Data.setValue("point2_number", 1001 + (programBuyer++ % 10)); },
         [&] { shop.sales->repriceByCard(); }},
        {{},
         [&] {
             const int buyer = 1001 + (bareBuyer++ % 10);
             bench::exec(local.db(), "BEGIN IMMEDIATE");
             header.i(1, buyer).all();
             if (!discount.i(1, buyer).step()) throw std::runtime_error("bare: no buyer");
             const double d = discount.real(1);
             discount.reset();
             while (lines.step()) {
                 if (!price.i(1, lines.int64(1)).step()) continue;
                 update.d(1, std::round((1 - d) * price.real(0) * 100) / 100).i(2, lines.int64(0)).all();
                 price.reset();
             }
             lines.reset();
             bench::exec(local.db(), "COMMIT");
         }},
        bench::Unit::ms);
}
BENCHMARK(BM_Reprice100Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// A card's look-up beside the bare query on the range of its code.
template <class F>
void cardLookup(benchmark::State& state, F&& lookup, const char* bareSql) {
    Shop shop;
    bench::BareFile main(shop.backOffice);
    bench::Bare s(main.db(), bareSql);
    std::mt19937 programCards(3), bareCards(3);
    long programBuyer = 0, bareBuyer = 0;
    bench::paired(state,
        {[&] { programBuyer = 1 + long(programCards() % kBuyers); },
         [&] {
             if (!lookup(QString::fromStdString(bench::cardOf(programBuyer)))) throw std::runtime_error("no card found");
         }},
        {[&] { bareBuyer = 1 + long(bareCards() % kBuyers); },
         [&] {
             bindPrefixRange(s, bench::cardOf(bareBuyer).substr(0, 12));
             if (!s.step()) throw std::runtime_error("bare: no card");
             benchmark::DoNotOptimize(s.int64(0));
             s.reset();
         }});
}

void BM_GetClientNumberByCard(benchmark::State& state) {
    cardLookup(state, core::GetClientNumberByCard,
               "select point_number from point where card_number >= ? and card_number < ?");
}
BENCHMARK(BM_GetClientNumberByCard)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5000);

void BM_CardStatus(benchmark::State& state) {
    cardLookup(state, core::CardStatus, "select card_activated from point where card_number >= ? and card_number < ?");
}
BENCHMARK(BM_CardStatus)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace

BROVENAL_BENCHMARK_MAIN()
