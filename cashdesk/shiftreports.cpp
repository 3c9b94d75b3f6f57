/*
 * Prints the X report and closes the shift with the Z report. Both read the archived documents,
 * fold them into runs per desk and operation, and store the runs in nakl_report. The X path leaves
 * the shift's documents as they are; the Z path first checks for an open check, for documents and
 * for empty desks, asks the user, and then does the close in one transaction. The Z flag ties the
 * two together: it is set after the commit, makes the first button print the Z layout, and is
 * cleared when the window loads.
 */
#include "cashdesk/shiftreports.h"

#include "cashdesk/shiftlayouts.h"
#include "core/errortrap.h"
#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/settings.h"
#include "core/values.h"
#include "platform/db/transaction.h"
#include "platform/text/numfmt.h"
#include "platform/ui/dialogs.h"

#include <QHash>

namespace cashdesk {

using core::OpenStatic;
using platform::db::Connection;
using platform::db::Recordset;
namespace ui = platform::ui;

namespace {

const QString kNoData = QStringLiteral("Нет данных после выпуска последнего отчета!");

// A step of the Z report that reports its own error under its own place;
// the unit then stops without a second report.
struct Reported {};

// This puts a step's error under the step's place, not the button's. An exception of another type
// passes through unreported.
template <class F>
void reportedStep(const QString& place, F&& f) {
    try {
        f();
    } catch (const platform::Error& e) {
        core::ReportError(place, e);
        throw Reported{};
    } catch (const std::exception& e) {
        core::ReportError(place, core::asError(e));
        throw Reported{};
    }
}

std::unique_ptr<ShiftLayout> boundLayout(bool z, int leftMargin) {
    std::unique_ptr<ShiftLayout> layout;
    if (z)
        layout = std::make_unique<zReport>();
    else
        layout = std::make_unique<xReport>();
    platform::report::ReportBindConnection(*layout, core::LocalConnection());
    platform::report::ReportSetLeftMargin(*layout, float(leftMargin));
    return layout;
}

// The day comes from one column and the clock time from the other, even where both are stored as
// full date-times. Without a date the result is invalid, which StoreNaklReport stores as Null;
// without a time it is midnight.
QDateTime documentMoment(const QVariant& date, const QVariant& time) {
    if (date.isNull()) return {};
    const QDate d = date.typeId() == QMetaType::QDateTime ? date.toDateTime().date() : date.toDate();
    const QTime t = time.isNull() ? QTime(0, 0)
                                  : (time.typeId() == QMetaType::QDateTime ? time.toDateTime().time() : time.toTime());
    // The wall-clock moment as stored: no time zone to look up for each
    // document, and no hour that a change to summer time would skip.
    return QDateTime(d, t, Qt::UTC);
}

// A desk's balance in cents, as the reports round it.
double deskCents(const QVariant& balance) { return R(core::NullToDefault(balance, 0.0).toDouble()); }

// A desk the Z report must refuse: money left in it, or more taken out than
// the cash out's tolerance allows.
bool holdsMoney(const QVariant& balance) {
    // The amount is in currency units, rounded to cents. 0.004 becomes 0 and passes and 0.01 is
    // refused, while below zero -0.01 still passes and -0.02 is refused.
    const double b = deskCents(balance);
    return b >= 0.01 || b < -0.01;
}

}  // namespace

std::vector<ShiftDocument> ReadShiftDocuments(Connection& c) {
    // The point has to come first, because ComputeNaklReport needs each point's documents in one
    // stretch; date and time then put the runs in the order things happened, and the number
    // settles ties.
    Recordset rs = OpenStatic(QStringLiteral("select nakl_number, point1_number, fiscal_document, nakl_type, "
                                             "articl_number, user_number, date_utv, nakl_time, sum_rozn from nakl_arh "
                                             "order by point1_number, date_utv, nakl_time, nakl_number"),
                              c);
    std::vector<ShiftDocument> docs;
    docs.reserve(size_t(rs.recordCount()));
    for (; !rs.eof(); rs.moveNext()) {
        ShiftDocument d;
        d.number = rs.value(0).toInt();
        d.point = rs.value(1).toInt();
        d.fiscal = isTrue(rs.value(2));
        d.naklType = rs.value(3).toInt();
        d.articl = rs.value(4).toInt();
        d.user = rs.value(5).toInt();
        d.at = documentMoment(rs.value(6), rs.value(7));
        d.sum = rs.value(8).toDouble();
        docs.push_back(d);
    }
    return docs;
}

std::vector<TradingPoint> ReadTradingPoints(Connection& c) {
    Recordset rs = OpenStatic(QStringLiteral("select * from point_access"), c);
    std::vector<TradingPoint> points;
    for (; !rs.eof(); rs.moveNext())
        points.push_back({rs.value(QStringLiteral("point_number")).toInt(), isTrue(rs.value(QStringLiteral("fiscal_print"))),
                          rs.value(QStringLiteral("rest_kassa")), rs.value(QStringLiteral("rest_kassa_fiscal"))});
    return points;
}

// Consecutive documents of one type at one desk become one run: sales of 10 and 20, a cash out of
// 30 and a sale of 5 give runs of 30, 30 and 5. A run keeps the moment of its first document and
// the user and articl of its last.
std::vector<NaklReportRun> ComputeNaklReport(const std::vector<TradingPoint>& points,
                                             const std::vector<ShiftDocument>& docs) {
    // The documents come ordered by point: each point's are one range.
    QHash<int, std::pair<size_t, size_t>> ranges;
    for (size_t i = 0; i < docs.size();) {
        size_t j = i;
        while (j < docs.size() && docs[j].point == docs[i].point) ++j;
        // Ranges are half open: points 1, 1, 2 give {0, 2} and {2, 3}. If a point came up again
        // later, its new range would replace the first.
        ranges.insert(docs[i].point, {i, j});
        i = j;
    }
    std::vector<NaklReportRun> runs;
    auto pass = [&](int point, size_t from, size_t to, bool fiscal) {
        // No type in NaklType is -1, so the first matching document opens a run.
        int previous = -1;
        for (size_t i = from; i < to; ++i) {
            const ShiftDocument& d = docs[i];
            // Documents of the other desk are skipped before the type is compared, so they do not
            // split a run.
            if (d.fiscal != fiscal) continue;
            if (d.naklType != previous) {
                runs.push_back({});
                runs.back().sum = d.sum;
                runs.back().start = d.at;
                previous = d.naklType;
            } else {
                runs.back().sum += d.sum;
            }
            NaklReportRun& r = runs.back();
            r.point = point;
            r.articl = d.articl;
            r.user = d.user;
            r.fiscal = d.fiscal;
            r.naklType = d.naklType;
        }
    };
    for (const TradingPoint& p : points) {
        // Runs follow the order of points, each with its fiscal desk first. Documents of a point
        // not in the list, and fiscal ones of a point without fiscalPrint, give no run.
        auto range = ranges.find(p.number);
        if (range == ranges.end()) continue;
        if (p.fiscalPrint) pass(p.number, range->first, range->second, true);
        pass(p.number, range->first, range->second, false);
    }
    return runs;
}

void StoreNaklReport(Connection& c, const std::vector<NaklReportRun>& runs) {
    // The old rows go and the new ones come in one commit. Command2_Click calls this inside its
    // own transaction, so this one has to work nested and be undone with the outer one.
    platform::db::Transaction tx(c);
    c.execute(QStringLiteral("delete from nakl_report"));
    // Many rows to a statement: the engine's limit on parameters is far above.
    constexpr size_t kBatch = 400;
    // At 7 values a row a full statement has 2800 parameters; 900 runs go in as 400, 400 and 100,
    // and with no runs the table is just left empty.
    for (size_t from = 0; from < runs.size(); from += kBatch) {
        const size_t to = std::min(runs.size(), from + kBatch);
        QString sql = QStringLiteral("insert into nakl_report (point1_number, fiscal_document, nakl_type, "
                                     "articl_number, user_number, date_utv, sum_rozn) values ");
        QVariantList params;
        params.reserve(int(7 * (to - from)));
        for (size_t i = from; i < to; ++i) {
            const NaklReportRun& r = runs[i];
            sql += i == from ? QStringLiteral("(?,?,?,?,?,?,?)") : QStringLiteral(",(?,?,?,?,?,?,?)");
            params << r.point << r.fiscal << r.naklType << r.articl << r.user
                   << (r.start.isValid() ? QVariant(r.start) : QVariant()) << r.sum;
        }
        c.execute(sql, params);
    }
    tx.commit();
}

void ZReportToArh(Connection& c) {
    // Command2_Click runs this after the runs are stored and before the shift's tables are
    // emptied, since zQuery holds the shift's totals.
    c.execute(QStringLiteral("insert into z_arh (point1_number, fiscal_document, nakl_type, user_number, date_utv, "
                             "sum_rozn) select point1_number, fiscal_document, nakl_type, user_number, "
                             "\"First-date_utv\", \"Sum-sum_rozn\" from zQuery"));
}

void ShiftReports::Form_Load() {
    core::TrapVoid(QStringLiteral("frmZX: Form_Load"), [] { setZReportPrinted(false); });
}

bool ShiftReports::Command1_Click() {
    return core::Trap(QStringLiteral("frmZX: Command1_Click"), false, [] {
        Connection& local = core::LocalConnection();
        const std::vector<ShiftDocument> docs = ReadShiftDocuments(local);
        if (docs.empty()) {
            ui::msgBox(kNoData);
            return false;
        }
        StoreNaklReport(local, ComputeNaklReport(ReadTradingPoints(local), docs));
        const bool z = ZReportPrinted();
        platform::report::ReportPrint(boundLayout(z, core::LeftMargin()));
        WriteCashJournal(z ? QStringLiteral("Распечатан Z-отчет") : QStringLiteral("Распечатан X-отчет"));
        return true;
    });
}

bool ShiftReports::Command2_Click() {
    return core::Trap(QStringLiteral("frmZX: Command2_Click"), false, [] {
        Connection& local = core::LocalConnection();
        Recordset lines = OpenStatic(QStringLiteral("select count(*) as n from list"), local);
        if (lines.value(0).toInt() > 0) {
            ui::msgBox(QStringLiteral("Необходимо сначала сохранить (утвердить) открытый чек либо очистить его."),
                       ui::Buttons::OK, ui::Icon::Critical, QStringLiteral("Печать Z-отчета невозможна!"));
            return false;
        }
        const std::vector<ShiftDocument> docs = ReadShiftDocuments(local);
        if (docs.empty()) {
            ui::msgBox(kNoData);
            return false;
        }
        const std::vector<TradingPoint> points = ReadTradingPoints(local);
        if (points.empty()) {
            ui::msgBox(QStringLiteral("Ошибка при открытии списка торговых точек"));
            return false;
        }
        // The tests only read: the desks are zeroed with the rest of the close.
        for (const TradingPoint& p : points) {
            // Both desks are tested at every point, whatever its fiscalPrint, and the first one
            // refused ends the attempt.
            const std::pair<const char*, const QVariant*> desks[] = {{"Нефискальная касса торговой точки ", &p.restKassa},
                                                                     {"Фискальная касса торговой точки ", &p.restKassaFiscal}};
            for (const auto& [head, balance] : desks) {
                if (!holdsMoney(*balance)) continue;
                ui::msgBox(QString::fromUtf8(head) + u'"' + core::GetNameOfPoint(p.number) + u'"' +
                           QStringLiteral(" имеет остаток ") +
                           platform::text::general(deskCents(*balance)) + u'\n' +
                           QStringLiteral("Формирование Z - отчета возможно только при полном выносе средств из кассы."));
                return false;
            }
        }
        if (ui::msgBox(QStringLiteral("Будут удалены все кассовые проводки. Продолжить?"), ui::Buttons::YesNo,
                       ui::Icon::Question, QStringLiteral("Brovenal")) != ui::Answer::Yes)
            return false;

        const int margin = core::LeftMargin();
        // Worked out before the transaction from the documents already read, so a failure here has
        // nothing to undo.
        const std::vector<NaklReportRun> runs = ComputeNaklReport(points, docs);
        try {
            // One unit: the printout, the archive, the emptied shift, the
            // zeroed and freed desks and the closed shift, or nothing.
            platform::db::Transaction tx(local);
            local.execute(QStringLiteral("update point_access set rest_kassa=0, rest_kassa_fiscal=0, cashier=0"));
            platform::report::Document printout;
            // The report is run now, while the shift's data is there, and kept as a finished
            // document, because the tables are emptied before it is printed.
            reportedStep(QStringLiteral("frmZX: Command1_Click"), [&] {
                StoreNaklReport(local, runs);
                printout = platform::report::ReportRun(*boundLayout(true, margin));
            });
            reportedStep(QStringLiteral("frmZX: ZReportToArh"), [&] { ZReportToArh(local); });
            local.execute(QStringLiteral("delete from nakl_arh"));
            local.execute(QStringLiteral("delete from list_arh"));
            Recordset settings = OpenStatic(QStringLiteral("select * from settings"), local);
            // Without a settings row there is no smen_begin to reset, and the close goes on.
            if (!settings.eof()) {
                settings.setValue(QStringLiteral("smen_begin"), false);
                core::SaveSettingsRow(settings, local);
            }
            // Printed last, so that only the commit can still fail after it.
            reportedStep(QStringLiteral("frmZX: Command1_Click"), [&] { platform::report::PrintDocument(printout); });
            tx.commit();
        } catch (const Reported&) {
            // The step has already reported its error, and leaving the block without the commit
            // drops the whole unit. Errors of the plain statements are not Reported and go on to
            // the trap.
            return false;
        }
        // Flag and journal line wait for the commit, so a close that was undone leaves neither.
        setZReportPrinted(true);
        WriteCashJournal(QStringLiteral("Распечатан Z-отчет"));
        return true;
    });
}

}  // namespace cashdesk
