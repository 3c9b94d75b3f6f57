// The start's backup and compaction of a 100 MB working database, beside what
// it replaces: `cp` of the file and the engine's VACUUM INTO, in the same run
// over the same file. The start's figure includes the engine's lock and the
// quick check of the compacted file.
#include "bench_main.h"
#include "core/context.h"
#include "core/program.h"
#include "core/startup.h"
#include "platform/db/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

namespace {

constexpr int kMegabytes = 100;

// A working database of about 100 MB: the shipped one with a long archive.
struct BigShop {
    QTemporaryDir dir;
    QString master;
    BigShop() {
        master = dir.filePath("master.mdb");
        QFile::copy(QStringLiteral(BROVENAL_SHIPPED_DB), master);
        QFile::setPermissions(master, QFile::ReadOwner | QFile::WriteOwner);
        platform::db::Connection c;
        c.open(QStringLiteral("Data Source=") + master);
        c.beginTrans();
        const int rows = kMegabytes * 1024 * 1024 / 455;  // about 455 bytes a row with its page share
        c.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                                 "insert into list_arh (nakl_number, tovar_bar_code, tovar_name, kol, cena_rozn) "
                                 "select i/10, printf('48200%08d', i), hex(randomblob(200)), 1, i%100 from n"),
                  {rows});
        c.commitTrans();
        c.close();
        QDir().mkpath(dir.filePath("prog"));
        core::workstation() = core::Workstation{};
        core::setProgramFolder(dir.filePath("prog"));
    }
    ~BigShop() { core::workstation() = core::Workstation{}; }
    QString working() const { return dir.filePath("prog/ShopTmp.mdb"); }
    // A fresh working file and no backups, outside the timing.
    void reset() {
        QDir(dir.filePath("prog")).removeRecursively();
        QDir().mkpath(dir.filePath("prog"));
        QFile::copy(master, working());
        QFile::setPermissions(working(), QFile::ReadOwner | QFile::WriteOwner);
    }
};

BigShop& shop() {
    static BigShop s;
    return s;
}

double seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// What the start replaces: `cp` of the working file and the engine's VACUUM INTO of the copy.
bool cpAndVacuumInto(const BigShop& s) {
    const QString copy = s.dir.filePath("prog/copy.mdb");
    const QString compacted = s.dir.filePath("prog/compacted.mdb");
    if (QProcess::execute(QStringLiteral("cp"), {s.working(), copy}) != 0) return false;
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(copy).constData(), &db);
    const QByteArray sql = "VACUUM INTO '" + QFile::encodeName(compacted) + "'";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Each iteration runs the start and then cp + VACUUM INTO over a fresh copy of
// the same file, so both meet the same state of a shared machine. The time is
// the start's; "cp_vacuum_ms" the other's, "ratio" start / cp + VACUUM INTO.
void BM_StartBesideCpAndVacuumInto(benchmark::State& state) {
    BigShop& s = shop();
    double start = 0;
    double other = 0;
    for (auto _ : state) {
        s.reset();
        auto t = std::chrono::steady_clock::now();
        if (!core::CompactDatabase()) state.SkipWithError("the start failed");
        const double one = seconds(t);
        state.SetIterationTime(one);
        start += one;
        s.reset();
        t = std::chrono::steady_clock::now();
        if (!cpAndVacuumInto(s)) state.SkipWithError("cp or VACUUM INTO failed");
        other += seconds(t);
    }
    state.counters["start_ms"] = benchmark::Counter(start * 1000 / state.iterations());
    state.counters["cp_vacuum_ms"] = benchmark::Counter(other * 1000 / state.iterations());
    state.counters["ratio"] = benchmark::Counter(other > 0 ? start / other : 0);
    state.counters["MB"] = benchmark::Counter(static_cast<double>(QFileInfo(s.master).size()) / (1024 * 1024));
}
BENCHMARK(BM_StartBesideCpAndVacuumInto)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BROVENAL_BENCHMARK_MAIN()
