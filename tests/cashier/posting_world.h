#pragma once
// A shop ready to post its open check 1024 of user 7: two trading points
// (1 non-fiscal, 2 fiscal), the fiscal printer emulated with its port open,
// the exchange folder "grr", and a clock standing at 28.01.2010 14:05:09.
#include "cashier/posting.h"
#include "core/frontstate.h"
#include "core/program.h"
#include "fixtures/program_folder.h"
#include "platform/context.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/fiscal/emulator.h"
#include "platform/text/numfmt.h"
#include "platform/text/textfile.h"
#include "support/hooked_printer.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <memory>
#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testsupport {

// The emulator behind a seam: the seam's i-th call is failed by the
// emulator's own knob, so the device refuses it as it refuses any failure.
class SweptPrinter : public testsupport::HookedPrinter {
public:
    explicit SweptPrinter(const QString& folder) : HookedPrinter(folder, [this] { arm(); }) {}
    platform::FaultSeam seam;

private:
    void arm() {
        if (std::optional<platform::Fault> f = seam.next())
            emu.failCall(emu.callCount() + 1, platform::Error(f->number, f->description));
    }
};

// The check's lines: point 1 has two, point 2 two, one of them with a price
// and a quantity finer than the printer takes and a name longer than 46.
inline const char* kTwoPointLines =
    "insert into list (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, reestr_number, tovar_code_number,"
    " point_number) values"
    " ('4820000000017', 'Сыр', 'кг', 0.75, 12.5, 5001, 101, 1),"
    " ('4820000000024', 'Хлеб', 'шт', 2, 3.1, 5002, 102, 1),"
    " ('4820000000031', 'Кофе \"Арабика\" молотый высшего сорта в вакуумной упаковке', 'упаковка', 0.33361,"
    " 10.125, 5003, 103, 2),"
    " ('4820000000048', 'Чай', 'шт', 1, 24, 5004, 104, 2)";

// Rows of a query on an SQLite file, one line a row, fields between "|".
inline std::string rowsOf(const QString& dbPath, const QString& sql) {
    platform::db::Connection c;
    c.open(fileConnectionString(dbPath));
    platform::db::Recordset rs;
    rs.open(sql, c);
    QStringList out;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.value(i);
            fields << (v.isNull()                          ? QStringLiteral("NULL")
                       : v.typeId() == QMetaType::QTime ? v.toTime().toString("HH:mm:ss")
                                                        : v.toString());
        }
        out << fields.join(u'|');
    }
    return out.join(u'\n').toStdString();
}

class PostingWorld {
public:
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    ClockScope clock{QDateTime(QDate(2010, 1, 28), QTime(14, 5, 9))};
    std::unique_ptr<platform::fiscal::FiscalPrinterDriver> printer;
    SweptPrinter* device = nullptr;  // the printer of the slot at the start
    std::unique_ptr<cashier::CheckPosting> posting;
    // The calculator's answer and the sum it was shown.
    bool pay = true;
    QString summa;
    // The server's clock; invalid: the PC's.
    QDateTime serverTime;
    // What the reconnect makes.
    std::function<std::unique_ptr<platform::fiscal::FiscalPrinterDriver>()> makeDriver;

    explicit PostingWorld(const QString& lines = QString::fromUtf8(kTwoPointLines)) {
        folder.installShippedWorkingDb();
        folder.installBackOffice(
            "insert into \"user\" (user_number, user_name, user_passwd, cash_report_access, admin, negative_rests)"
            " values (7, 'Иванов', '', 1, 0, 1);"
            "insert into point (point_number, name_point, post) values (1, 'Магазин', 0), (2, 'Бар', 0),"
            " (15, 'Покупатель', 1)");
        QDir().mkpath(folder.path("grr"));
        local("update settings set path_to_output='" + folder.path("grr") +
              "', point2_number=15, articl_number=2, fp_enable=1, fp_com=3, print_slips=0, slip_width=0,"
              " next_doc_number=40;"
              "delete from nakl; delete from list; delete from point_access;"
              "insert into point_access (point_number, fiscal_print, rest_kassa, rest_kassa_fiscal, cashier)"
              " values (1, 0, 100, 0, 0), (2, 1, 0, 200, 0);"
              "insert into nakl (nakl_number, point1_number, point2_number, date_utv, date_nakl, articl_number,"
              " user_number, sum_rozn, fiscal_document) values (1024, 0, 15, '2010-01-27', '2010-01-27', 2, 7, 0, 0);" +
              lines);
        folder.openLocal();
        folder.openMain();
        platform::context().separators = platform::text::Separators{u',', QChar(), u'.'};
        core::form1State().UserNumber = 7;

        auto d = std::make_unique<SweptPrinter>(folder.path());
        device = d.get();
        QString answer;
        d->FpOpenPort(3);
        d->FpSetup("1", "0");
        d->FpCommand("SmenBegin", 0, "0", answer);
        printer = std::move(d);
        makeDriver = [this] { return std::make_unique<SweptPrinter>(folder.path()); };
        newPosting();
    }

    // A posting as a fresh start of the program makes it.
    void newPosting() {
        posting = std::make_unique<cashier::CheckPosting>(
            core::LocalConnection(), printer, [this] { return makeDriver(); }, clock.clock());
        posting->window.approvePayment = [this](const QString& s) {
            summa = s;
            return pay;
        };
        posting->window.serverTime = [this] { return serverTime.isValid() ? serverTime : clock.clock().now(); };
    }

    void local(const QString& sql) const { folder.exec("ShopTmp.mdb", sql); }

    // Rows of a query on the working database, read apart from the program's
    // connection, one line a row, fields between "|".
    std::string rows(const QString& sql) const { return rowsOf(folder.path("ShopTmp.mdb"), sql); }
    static std::string lines(const QStringList& l) { return l.join(u'\n').toStdString(); }

    QString tapePath() const { return folder.path("fiscal_tape.txt"); }
    QList<QStringList> receipts() const { return platform::fiscal::completedReceipts(tapePath()); }
    QStringList exchangeFiles() const { return QDir(folder.path("grr")).entryList(QDir::Files, QDir::Name); }
    QString journalPath() const { return folder.path("jrn/2010-01-28_7.csv"); }
    QStringList journal() const {
        return QFileInfo::exists(journalPath()) ? platform::text::readLines(journalPath()) : QStringList();
    }
    // A posting record left for a later start.
    bool pendingFile() const { return QFileInfo::exists(folder.path("posting_record.txt")); }

    // Everything a posting books or hands on, to compare runs.
    struct State {
        QMap<QString, QByteArray> files;  // the exchange folder, ".tmp" included
        std::string db;
        QList<QStringList> receipts;
        bool pending = false;
        bool operator==(const State&) const = default;
    };
    State state() const {
        State s;
        for (const QString& f : exchangeFiles())
            s.files.insert(f, folder.readBytes("grr/" + f));
        const QStringList queries = {
            "select * from nakl_arh order by nakl_number",
            "select * from list_arh order by list_number",
            "select * from point_access order by point_number",
            "select next_doc_number from settings",
            "select nakl_number, point1_number, point2_number, date_utv, date_nakl, articl_number, user_number,"
            " sum_rozn from nakl",
            "select * from list order by list_number",
        };
        for (const QString& q : queries)
            s.db += q.toStdString() + "\n" + rows(q) + "\n";
        s.receipts = receipts();
        s.pending = pendingFile();
        return s;
    }
};

}  // namespace testsupport
