#pragma once
// A small shift for the cash desks and the shift reports: two trading
// points, the first with a fiscal printer; sales, cash in and cash out by
// two users, inserted as the postings and the cash desks write them.
#include "core/frontstate.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "fixtures/program_folder.h"
#include "platform/report/report.h"
#include "platform/text/numfmt.h"
#include "platform/text/textfile.h"
#include "support/fault_sweep.h"
#include "support/scripted_dialogs.h"

#include <QStringList>
#include <optional>

namespace testsupport {

inline const char* const kShiftBackOffice = R"(
INSERT INTO point (point_number, name_point, post) VALUES (1, 'Магазин', 0), (2, 'Бар', 0), (10, 'Покупатель', 1);
INSERT INTO "user" (user_number, user_name, cash_report_access) VALUES (5, 'Иванова', 1), (7, 'Петров', 0);
)";

// Point 1 fiscal: sale 100.50 (u5), cash in 50 (u7), sale 30.25 (u7), cash out 180.75 (u7).
// Point 1 non-fiscal: sale 20, sale 1, cash in 10, sale 4 (all u5).
// Point 2 (no printer) non-fiscal: sale 2.675, cash out 2.70 (u5); and one
// fiscal sale of 5 (u7) booked while it had a printer.
inline const char* const kSmallShift = R"(
delete from nakl_arh; delete from list_arh; delete from list;
insert into nakl_arh (nakl_number, nakl_number_master, point1_number, point2_number, date_utv, date_nakl, nakl_time,
    osn, articl_number, sum_rozn, user_number, fiscal_document, nakl_type, discount_percent) values
 (1, 101, 1, 10, '2024-03-15', '2024-03-15', '09:00:00', ' ', 1, 100.5, 5, 1, 0, 0),
 (2, 102, 1, 10, '2024-03-15', '2024-03-15', '09:05:00', ' ', 1, 20, 5, 0, 0, 0),
 (3, 103, 1, 10, '2024-03-15', '2024-03-15', '09:07:00', ' ', 1, 1, 5, 0, 0, 0),
 (4, NULL, 1, 0, '2024-03-15', '2024-03-15', '09:08:00', 'Внос средств', 1, 10, 5, 0, 1, 0),
 (5, NULL, 1, 0, '2024-03-15', '2024-03-15', '09:10:00', 'Внос средств', 1, 50, 7, 1, 1, 0),
 (6, 104, 1, 10, '2024-03-15', '2024-03-15', '09:12:00', ' ', 1, 4, 5, 0, 0, 0),
 (7, 102, 2, 10, '2024-03-15', '2024-03-15', '09:05:00', ' ', 1, 2.675, 5, 0, 0, 0),
 (8, 105, 1, 10, '2024-03-15', '2024-03-15', '09:20:00', ' ', 1, 30.25, 7, 1, 0, 0),
 (9, NULL, 1, 0, '2024-03-15', '2024-03-15', '09:30:00', 'Вынос средств', 1, 180.75, 7, 1, 2, 0),
 (10, NULL, 2, 0, '2024-03-15', '2024-03-15', '09:40:00', 'Вынос средств', 1, 2.70, 5, 0, 2, 0),
 (11, 106, 2, 10, '2024-03-15', '2024-03-15', '08:00:00', ' ', 1, 5, 7, 1, 0, 0);
insert into list_arh (nakl_number, tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, point_number) values
 (1, '4820000000017', 'Хлеб', 'шт', 2, 50.25, 1),
 (2, '4820000000024', 'Молоко', 'л', 1, 20, 1),
 (7, '4820000000031', 'Кофе', 'шт', 1, 2.675, 2);
delete from point_access;
insert into point_access (point_number, fiscal_print, rest_kassa, rest_kassa_fiscal, cashier) values
 (1, 1, 0, 0, 5), (2, 0, 0, 0, 5);
update settings set smen_begin=1, print_slips=1, slip_width=0, margin_left=0;
)";

// The working database and back office of a test, with the separators and clock fixed.
class ShiftFolder {
public:
    ShiftFolder() {
        platform::text::setDecimalSeparator(u'.');
        platform::text::setGroupSeparator(u',');
        platform::text::setDateSeparator(u'.');
        folder.installShippedWorkingDb();
        folder.installBackOffice(kShiftBackOffice);
        folder.openLocal();
        folder.openMain();
        core::form1State().UserNumber = 5;
        platform::report::setPrintSink([this](const platform::report::Document& d) {
            if (printFails) throw platform::Error(482, QStringLiteral("Ошибка принтера"));
            printed.push_back(d);
        });
    }
    ~ShiftFolder() { platform::text::resetSeparators(); }

    void local(const QString& sql) { core::LocalConnection().executeScript(sql); }
    void loadSmallShift() { local(QString::fromUtf8(kSmallShift)); }
    QVariant scalar(const QString& sql) {
        return core::OpenStatic(sql, core::LocalConnection()).value(0);
    }
    // The stored state the cash desks and the reports change, as text.
    QString state() {
        QString out;
        for (const char* q : {"select * from point_access order by point_number", "select * from nakl_arh order by nakl_number",
                              "select * from list_arh order by list_number", "select * from z_arh order by rowid",
                              "select smen_begin from settings", "select * from nakl_report order by rowid"}) {
            auto rs = core::OpenStatic(QString::fromLatin1(q), core::LocalConnection());
            for (; !rs.eof(); rs.moveNext()) {
                for (int i = 0; i < rs.fieldCount(); ++i) out += rs.value(i).toString() + u'|';
                out += u'\n';
            }
            out += QStringLiteral("--\n");
        }
        return out;
    }
    // The journal lines of the day for a user (without the header).
    QStringList journal(const QString& user = QStringLiteral("5")) {
        QByteArray bytes = folder.readBytes("jrn/2024-03-15_" + user + ".csv");
        QStringList lines = platform::text::decode1251(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (!lines.isEmpty()) lines.removeFirst();
        return lines;
    }

    ProgramFolder folder;
    ClockScope clock{QDateTime(QDate(2024, 3, 15), QTime(18, 0, 5))};
    std::vector<platform::report::Document> printed;
    bool printFails = false;
};

// A sweep over the working database's statements that asks of every end
// state: as before the act, or as after a run without faults. A run left
// before is told (`failed`), then repeated, and must end as the clean run.
struct StateSweep {
    std::function<void()> arrange, act;
    std::function<QString()> state;
    std::function<void()> succeeded, failed, repeated;
    QString before, after;

    int run() {
        FaultSweep sweep;
        sweep.arrange = [this] {
            arrange();
            before = state();
        };
        sweep.seam = []() -> platform::FaultSeam& { return core::LocalConnection().faults(); };
        sweep.act = act;
        sweep.check = [this](const SweepStep& step) {
            const QString now = state();
            if (!step.failAt) {
                after = now;
                ASSERT_NE(after, before);
                return;
            }
            if (now == after) return succeeded();
            ASSERT_EQ(now.toStdString(), before.toStdString());
            failed();
            act();
            EXPECT_EQ(state().toStdString(), after.toStdString());
            repeated();
        };
        return sweep.run();
    }
};

}  // namespace testsupport
