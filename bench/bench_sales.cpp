// Selling: a scanned code to a stored line on a large back office, beside
// the bare SQLite statements that answer the same questions; re-pricing a
// check by a card; the card look-ups.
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
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>

namespace {

constexpr long kGoods = 1000000;
constexpr long kBuyers = 100000;
using Clock = std::chrono::steady_clock;

// Durations of the timed iterations, and their percentiles as counters.
struct Samples {
    std::vector<double> us;
    void add(Clock::time_point from) { us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - from).count()); }
    double at(double q) {
        std::sort(us.begin(), us.end());
        return us.empty() ? 0 : us[std::min(us.size() - 1, size_t(q * double(us.size())))];
    }
    void report(benchmark::State& state, const char* name) {
        const double p50 = at(0.50), p99 = at(0.99);
        state.counters["p50_us"] = p50;
        state.counters["p99_us"] = p99;
        figures()[name] = {p50, p99};
    }
    static std::map<std::string, std::pair<double, double>>& figures() {
        static std::map<std::string, std::pair<double, double>> f;
        return f;
    }
    // The ratios of this run's percentiles to those of an earlier benchmark.
    void ratioTo(benchmark::State& state, const char* bare) {
        auto it = figures().find(bare);
        if (it == figures().end()) return;
        state.counters["p50_ratio"] = at(0.50) / it->second.first;
        state.counters["p99_ratio"] = at(0.99) / it->second.second;
    }
};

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
};

long pick(std::mt19937& rnd) { return 1 + long(rnd() % kGoods); }

// Binds the range [stem, stem with its last character one up) to a statement's first two parameters.
void bindPrefixRange(sqlite3_stmt* s, const std::string& stem) {
    std::string to = stem;
    to.back() = char(to.back() + 1);
    sqlite3_bind_text(s, 1, stem.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, to.c_str(), -1, SQLITE_TRANSIENT);
}

// The bare statements for one code: the barcode row (a range on the fixed
// prefix), the points served, the batches, the buyer's discount, the line.
void BM_BareCodeToLine(benchmark::State& state) {
    Shop shop;
    sqlite3 *main = nullptr, *local = nullptr;
    sqlite3_open_v2(shop.backOffice.toUtf8().constData(), &main, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(core::LocalConnection().filePath().toUtf8().constData(), &local);
    auto prep = [](sqlite3* db, const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
        return s;
    };
    sqlite3_stmt* code = prep(main, "select * from tovar_code where tovar_bar_code >= ? and tovar_bar_code < ? "
                                    "order by tovar_code_number limit 1");
    sqlite3_stmt* points = prep(local, "select point_number from point_access");
    sqlite3_stmt* batches = prep(main,
        "select reestr.reestr_number, reestr.point_number, reestr.tovar_number, tovar.tovar_name, reestr.kol, "
        "reestr.cena_rozn, izmer.izmer_name, izmer.izmer_number from (reestr inner join tovar on "
        "reestr.tovar_number = tovar.tovar_number) inner join izmer on tovar.izmer_number = izmer.izmer_number "
        "where reestr.tovar_number = ? and reestr.point_number in (1, 2) order by reestr.tovar_number, reestr.kol desc");
    sqlite3_stmt* discount = prep(main, "select card_activated, discount_card_percent from point where point_number = ?");
    sqlite3_stmt* insert = prep(local, "insert into list (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, "
                                       "reestr_number, tovar_code_number, point_number) values (?, ?, ?, ?, ?, ?, ?, ?)");
    std::mt19937 rnd(1);
    Samples samples;
    int n = 0;
    for (auto _ : state) {
        const std::string stored = bench::barcodeOf(pick(rnd)).stored;
        const std::string stem = stored.substr(0, stored.size() - 1);
        const auto t0 = Clock::now();
        bindPrefixRange(code, stem);
        sqlite3_step(code);
        const long long tovar = sqlite3_column_int64(code, 2);
        sqlite3_reset(code);
        while (sqlite3_step(points) == SQLITE_ROW) {
        }
        sqlite3_reset(points);
        sqlite3_bind_int64(batches, 1, tovar);
        sqlite3_step(batches);
        sqlite3_bind_text(insert, 1, stem.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, reinterpret_cast<const char*>(sqlite3_column_text(batches, 3)), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, reinterpret_cast<const char*>(sqlite3_column_text(batches, 6)), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 4, 1);
        sqlite3_bind_double(insert, 5, sqlite3_column_double(batches, 5));
        sqlite3_bind_int64(insert, 6, sqlite3_column_int64(batches, 0));
        sqlite3_bind_int64(insert, 7, tovar);
        sqlite3_bind_int64(insert, 8, sqlite3_column_int64(batches, 1));
        sqlite3_reset(batches);
        sqlite3_bind_int64(discount, 1, 10);
        sqlite3_step(discount);
        sqlite3_reset(discount);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        samples.add(t0);
        if (++n % 100 == 0) {
            state.PauseTiming();
            sqlite3_exec(local, "delete from list", nullptr, nullptr, nullptr);
            state.ResumeTiming();
        }
    }
    for (sqlite3_stmt* s : {code, points, batches, discount, insert}) sqlite3_finalize(s);
    sqlite3_close(main);
    sqlite3_close(local);
    samples.report(state, "bare_code");
}
BENCHMARK(BM_BareCodeToLine)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A code typed into the grid's empty row until its line is stored in `list`.
void BM_CodeToLine(benchmark::State& state) {
    Shop shop;
    std::mt19937 rnd(1);
    Samples samples;
    int n = 0;
    for (auto _ : state) {
        const QString code = QString::fromStdString(bench::barcodeOf(pick(rnd)).scanned);
        const auto t0 = Clock::now();
        const bool stored = shop.grid->typeCell(shop.grid->newRowIndex(), 1, code);
        samples.add(t0);
        if (!stored) state.SkipWithError("code refused");
        if (++n % 100 == 0) {
            state.PauseTiming();
            shop.clearLines();
            state.ResumeTiming();
        }
    }
    samples.report(state, "code");
    samples.ratioTo(state, "bare_code");
}
BENCHMARK(BM_CodeToLine)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A card re-pricing a check of 100 lines.
void BM_Reprice100Lines(benchmark::State& state) {
    Shop shop;
    std::mt19937 rnd(2);
    for (int i = 0; i < 100; ++i)
        shop.grid->typeCell(shop.grid->newRowIndex(), 1, QString::fromStdString(bench::barcodeOf(pick(rnd)).scanned));
    Samples samples;
    int buyer = 0;
    for (auto _ : state) {
        core::form1State().Form1Data.setValue("point2_number", 1001 + (buyer++ % 10));
        const auto t0 = Clock::now();
        shop.sales->repriceByCard();
        samples.add(t0);
    }
    samples.report(state, "reprice");
}
BENCHMARK(BM_Reprice100Lines)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_BareCardLookup(benchmark::State& state) {
    Shop shop;
    sqlite3* main = nullptr;
    sqlite3_open_v2(shop.backOffice.toUtf8().constData(), &main, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(main, "select point_number, card_activated from point where card_number >= ? and card_number < ?",
                       -1, &s, nullptr);
    std::mt19937 rnd(3);
    Samples samples;
    for (auto _ : state) {
        const std::string stem = bench::cardOf(1 + long(rnd() % kBuyers)).substr(0, 12);
        const auto t0 = Clock::now();
        bindPrefixRange(s, stem);
        sqlite3_step(s);
        benchmark::DoNotOptimize(sqlite3_column_int64(s, 0));
        sqlite3_reset(s);
        samples.add(t0);
    }
    sqlite3_finalize(s);
    sqlite3_close(main);
    samples.report(state, "bare_card");
}
BENCHMARK(BM_BareCardLookup)->Unit(benchmark::kMicrosecond)->Iterations(20000);

template <class F>
void cardLookup(benchmark::State& state, F&& lookup) {
    Shop shop;
    std::mt19937 rnd(3);
    Samples samples;
    for (auto _ : state) {
        const QString card = QString::fromStdString(bench::cardOf(1 + long(rnd() % kBuyers)));
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(lookup(card));
        samples.add(t0);
    }
    samples.report(state, "card");
    samples.ratioTo(state, "bare_card");
}

void BM_GetClientNumberByCard(benchmark::State& state) { cardLookup(state, core::GetClientNumberByCard); }
BENCHMARK(BM_GetClientNumberByCard)->Unit(benchmark::kMicrosecond)->Iterations(5000);

void BM_CardStatus(benchmark::State& state) { cardLookup(state, core::CardStatus); }
BENCHMARK(BM_CardStatus)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace

BROVENAL_BENCHMARK_MAIN()
