// Posting a fiscal check of 100 lines over two trading points (one of them
// fiscal, the emulated printer, no slip), paired with what such a posting
// must do at the least with the same durability: the statements in one
// transaction on the same file, the same exchange files written, flushed and
// renamed, the same tape appends and the posting's record.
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
#include <stdexcept>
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


using namespace bench;

// What one posting of the program wrote outside the database, taken from a
// posting run once before the measure: the bare side writes the same bytes.
struct Outside {
    QList<QByteArray> exchangeFiles;  // each written under ".tmp", flushed, renamed
    QList<QByteArray> tapeCommands;   // one append each, the receipt flushed once
    QByteArray journalLine;
    QByteArray record;                // the posting's record, as long as the program's
};

Outside outsideOf(Shop& shop) {
    const QString tape = shop.dir.filePath("fiscal_tape.txt");
    const QString journal = shop.dir.filePath("jrn");
    auto sizeOf = [](const QString& p) { return QFileInfo(p).size(); };
    auto journalFile = [&] {
        const QStringList f = QDir(journal).entryList(QDir::Files);
        return f.isEmpty() ? QString() : QDir(journal).filePath(f.first());
    };
    shop.newCheck();
    const qint64 tapeBefore = sizeOf(tape);
    const qint64 journalBefore = journalFile().isEmpty() ? 0 : sizeOf(journalFile());
    shop.posting->btnApproveFiscal_Click();
    Outside o;
    QDir grr(shop.dir.filePath("grr"));
    for (const QString& f : grr.entryList({"*.grr"}, QDir::Files)) o.exchangeFiles << readAll(grr.filePath(f));
    if (o.exchangeFiles.size() != 2) throw std::runtime_error("the reference posting wrote no two exchange files");
    const QByteArray receipt = readAll(tape).mid(tapeBefore);
    for (const QByteArray& line : receipt.split('\n'))
        if (!line.isEmpty()) o.tapeCommands << line + '\n';
    if (o.tapeCommands.isEmpty()) throw std::runtime_error("the reference posting printed no receipt");
    o.journalLine = readAll(journalFile()).mid(journalBefore);
    o.record = QByteArray(131, 'r');
    return o;
}

// The bare side's statements, on an engine handle of its own over the same file.
struct BarePosting {
    bench::BareFile db;
    Outside outside;
    QString folder, record, tape, journal;
    bench::Bare begin{db.db(), "BEGIN IMMEDIATE"};
    bench::Bare commit{db.db(), "COMMIT"};
    bench::Bare header{db.db(), "update nakl set date_utv=date('now')"};
    bench::Bare document{db.db(),
        "insert into nakl_arh (point1_number, point2_number, date_utv, date_nakl, osn, articl_number,"
        " sum_rozn, user_number, fiscal_document, nakl_time, nakl_type, discount_percent,"
        " nakl_number_master) select ?, 15, date('now'), date('now'), ' ', 2, sum(kol*cena_rozn), 7,"
        " ?, time('now'), 0, 0, 1 from list where point_number=?"};
    bench::Bare desk{db.db(), "update point_access set rest_kassa=coalesce(rest_kassa,0)+(select sum(kol*cena_rozn)"
                              " from list where point_number=?), cashier=7 where point_number=?"};
    bench::Bare fiscalDesk{db.db(), "update point_access set rest_kassa_fiscal=coalesce(rest_kassa_fiscal,0)+"
                                    "(select sum(kol*cena_rozn) from list where point_number=?), cashier=7"
                                    " where point_number=?"};
    bench::Bare counter{db.db(), "update settings set next_doc_number=coalesce(next_doc_number,0)+1"};
    bench::Bare lines{db.db(),
        "insert into list_arh (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, reestr_number,"
        " tovar_code_number, point_number, nakl_number) select list.tovar_bar_code, list.tovar_name,"
        " list.izmer_name, list.kol, list.cena_rozn, list.reestr_number, list.tovar_code_number,"
        " list.point_number, nakl_arh.nakl_number from list inner join nakl_arh on"
        " list.point_number=nakl_arh.point1_number where nakl_arh.nakl_number_master=1"};
    bench::Bare emptyHeader{db.db(), "delete from nakl"};
    bench::Bare emptyLines{db.db(), "delete from list"};
    bench::Bare newHeader{db.db(), "insert into nakl (point1_number, point2_number, date_utv, date_nakl, articl_number,"
                                   " user_number, sum_rozn) values (0, 15, date('now'), date('now'), 2, 7, 0)"};

    BarePosting(Shop& shop, Outside o)
        : db(core::LocalConnection().filePath()), outside(std::move(o)), folder(shop.dir.filePath("bare_grr")),
          record(shop.dir.filePath("bare_record.txt")), tape(shop.dir.filePath("bare_tape.txt")),
          journal(shop.dir.filePath("bare_journal.csv")) {
        QDir().mkpath(folder);
    }

    void run() {
        // The record, written whole under ".tmp", flushed and renamed, before the first outside act.
        writeDurably(record + QStringLiteral(".tmp"), outside.record);
        renameFile(record + QStringLiteral(".tmp"), record);
        begin.all();
        header.all();
        // The exchange files, flushed before the commit.
        QStringList staged;
        for (int i = 0; i < outside.exchangeFiles.size(); ++i) {
            staged << folder + QStringLiteral("/GIN%1.tmp").arg(i);
            writeDurably(staged.last(), outside.exchangeFiles[i]);
        }
        for (int point = 1; point <= 2; ++point) {
            document.i(1, point).i(2, point == 2).i(3, point).all();
            (point == 2 ? fiscalDesk : desk).i(1, point).i(2, point).all();
        }
        counter.all();
        lines.all();
        emptyHeader.all();
        emptyLines.all();
        newHeader.all();
        // The receipt inside the transaction: a flushed line before it begins,
        // one append per command, the tape flushed at its end, a flushed line after.
        appendFile(record, "intended 2 0\r\n", true);
        for (int i = 0; i < outside.tapeCommands.size(); ++i)
            appendFile(tape, outside.tapeCommands[i], i + 1 == outside.tapeCommands.size());
        appendFile(record, "printed 2 1\r\n", true);
        commit.all();
        for (int i = 0; i < staged.size(); ++i) renameFile(staged[i], folder + QStringLiteral("/GIN%1.grr").arg(i), false);
        syncFolder(folder);
        appendFile(journal, outside.journalLine, false);
        // The record goes, and its removal is made durable.
        if (::unlink(QFile::encodeName(record).constData()) != 0) throw std::runtime_error("no record to remove");
        syncFolder(QFileInfo(record).absolutePath());
    }
    // The exchange folder collected by the back office.
    void collect() {
        QDir grr(folder);
        for (const QString& f : grr.entryList(QDir::Files)) grr.remove(f);
    }
};

void BM_PostCheck100Lines(benchmark::State& state) {
    Shop shop;
    BarePosting bare(shop, outsideOf(shop));
    auto posted = [] {
        platform::db::Recordset docs;
        docs.open("select count(*) as n from nakl_arh", core::LocalConnection());
        return docs.value("n").toInt() == 2;
    };
    bool programRan = false;
    bench::paired(state,
        {[&] {
             if (programRan && !posted()) throw std::runtime_error("the check was not posted");
             shop.newCheck();
             programRan = true;
         },
         [&] { shop.posting->btnApproveFiscal_Click(); }},
        {[&] {
             shop.newCheck();
             bare.collect();
         },
         [&] { bare.run(); }},
        bench::Unit::ms);
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PostCheck100Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BROVENAL_BENCHMARK_MAIN()
