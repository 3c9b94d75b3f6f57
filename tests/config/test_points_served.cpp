// The trading points served: add with the duplicate test, the fiscal flag,
// delete with its refusals, and a delete that fails at any step.
#include "config/pointsserved.h"
#include "core/errortrap.h"
#include "core/program.h"
#include "fixtures/shop_folder.h"
#include "platform/text/numfmt.h"
#include "support/fault_sweep.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;
using core::LocalConnection;

namespace {

QString rows() {
    platform::db::Recordset rs;
    rs.open("select point_number, fiscal_print, rest_kassa, rest_kassa_fiscal from point_access order by 1",
            LocalConnection());
    QStringList out;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList r;
        for (int i = 0; i < 4; ++i) r << (rs.value(i).isNull() ? QString("Null") : QString::number(rs.value(i).toDouble()));
        out << r.join(',');
    }
    return out.join(' ');
}

Message deleteQuestion(const QString& name) {
    return {"Действительно удалить доступ к торговой точке \"" + name + "\"?", "Удаление доступа к ТТ", Buttons::YesNo,
            Icon::Exclamation};
}

using PointsServed = ShopFolder;

TEST_F(PointsServed, AddWritesOnceWithEmptyDesks) {
    LocalConnection().execute("delete from point_access where point_number=2");
    // No point chosen: nothing written.
    EXPECT_TRUE(config::AddPoint({0, true, true}));
    // The true above does not mean that a row was written: number 0 adds nothing and still
    // succeeds, while a duplicate returns false.
    EXPECT_EQ(rows(), "1,1,0,0");
    EXPECT_TRUE(config::AddPoint({2, true, true}));
    EXPECT_EQ(rows(), "1,1,0,0 2,1,0,0");
    dialogs.expect(Message{"Такая точка уже присутствует в списке", "", Buttons::OK, Icon::Exclamation}, Answer::OK);
    // This call asks for another fiscal flag, so the unchanged row shows that a duplicate is not
    // turned into an update.
    EXPECT_FALSE(config::AddPoint({2, false, true}));
    EXPECT_EQ(rows(), "1,1,0,0 2,1,0,0");
}

TEST_F(PointsServed, FiscalFlag) {
    // The folder starts with point 1 fiscal and point 2 not, so both calls reverse a flag and a
    // call that hit the wrong row would show.
    config::SetPointFiscal(2, true);
    config::SetPointFiscal(1, false);
    EXPECT_EQ(rows(), "1,0,0,0 2,1,0,0");
    EXPECT_FALSE(config::FiscalFlag(QVariant()));  // a Null flag leaves the row editable
    EXPECT_FALSE(config::FiscalFlag(0));
    EXPECT_TRUE(config::FiscalFlag(1));
    EXPECT_TRUE(config::FiscalFlag(-1));
}

TEST_F(PointsServed, DeleteRefusals) {
    // The two desks are added, Null counting as 0, and the sum is taken in cents: one cent may go,
    // two refuse. So -3 and 3.5 refuse with 0,5, and 0.11 - 0.10 plus 0.0051 makes 0.0151, shown
    // as 0,02.
    struct {
        const char* desks;  // rest_kassa, rest_kassa_fiscal of point 2
        bool deleted;
        const char* balance;  // shown in the refusal
    } cases[] = {
        {"0, 0", true, nullptr},
        {"0.005, 0.005", true, nullptr},  // 0.01 together may go
        {"0.01, 0.01", false, "0,02"},
        {"NULL, NULL", true, nullptr},
        {"500, NULL", false, "500"},  // a Null desk must not hide the other's money
        {"NULL, 12.5", false, "12,5"},
        {"-3, 3.5", false, "0,5"},
        // Tested and shown in cents, as the desks' sums are doubles.
        {"19.71 - 19.70, 0", true, nullptr},  // 0.0100000000000016
        {"0.11 - 0.10, 0", true, nullptr},
        {"0.005, 0", true, nullptr},
        {"-0.01, 0", true, nullptr},
        {"-0.011, 0", true, nullptr},
        {"19.71 - 19.70, 0.01", false, "0,02"},  // not 0,0200000000000016
        {"0.11 - 0.10, 0.0051", false, "0,02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desks);
        arrange();
        // Has to follow arrange(), because dropping the old folder puts the former separator back.
        // The expected balances are written with a comma.
        platform::text::setDecimalSeparator(u',');  // the folder's scope restores it
        LocalConnection().execute(QString("update point_access set rest_kassa=NULL, rest_kassa_fiscal=NULL"));
        // The pair is pasted in as SQL text and not bound, so the database itself computes
        // differences such as 19.71 - 19.70 and yields the inexact double.
        LocalConnection().execute(QString("update point_access set (rest_kassa, rest_kassa_fiscal)=(%1) "
                                          "where point_number=2").arg(c.desks));
        if (c.deleted) {
            dialogs.expect(deleteQuestion("Кафе «Колосок»"), Answer::Yes);
        } else {
            dialogs.expect(Message{QString("Кассы торговой точки \"Кафе «Колосок»\" имеют общий остаток %1\r\n\r\n"
                                           "Удаление доступа к торговой точке возможно только при полностью "
                                           "вынесенных кассах (фискальной и нефискальной).")
                                       .arg(c.balance),
                                   "Невозможно удалить доступ к ТТ", Buttons::OK, Icon::Critical},
                           Answer::OK);
        }
        EXPECT_EQ(config::DeletePoint(2), c.deleted);
        // The blank before 2 ties the match to the start of point 2's entry, as point 1 comes
        // first.
        EXPECT_EQ(rows().contains(" 2,"), !c.deleted);
        EXPECT_TRUE(dialogs.done());
    }
}

TEST_F(PointsServed, TheLastPointAndANoStayListed) {
    dialogs.expect(deleteQuestion("Торговый зал"), Answer::No);
    EXPECT_FALSE(config::DeletePoint(1));
    dialogs.expect(deleteQuestion("Торговый зал"), Answer::Yes);
    EXPECT_TRUE(config::DeletePoint(1));
    dialogs.expect(Message{"Удаление последней точки невозможно - должен оставаться доступ хотя бы к одной торговой "
                           "точке.",
                           "", Buttons::OK, Icon::Exclamation},
                   Answer::OK);
    // Just the refusal is queued: the test for the last point comes before the question, so no
    // question is asked here.
    EXPECT_FALSE(config::DeletePoint(2));  // even with empty desks
    EXPECT_EQ(rows(), "2,0,0,0");
}

TEST_F(PointsServed, ADeleteThatFailsAnywhereLeavesThePointOrRemovesIt) {
    dialogs.lenient = true;  // the question takes its default, Yes; the error boxes OK
    bool deleted = false;
    FaultSweep sweep;
    sweep.arrange = [&] { arrange(); };
    sweep.seam = [] () -> platform::FaultSeam& { return LocalConnection().faults(); };
    sweep.act = [&] {
        // Reset for each run: a fault caught by TrapVoid skips the assignment below, and a true
        // from an earlier run would be taken for this one's result.
        deleted = false;
        core::TrapVoid("frmSettings: CommandPointDelete_Click", [&] { deleted = config::DeletePoint(2); });
    };
    sweep.check = [&](const SweepStep& step) {
        const QString r = rows();
        EXPECT_TRUE(r == "1,1,0,0 2,0,0,0" || r == "1,1,0,0") << r.toStdString();
        EXPECT_EQ(deleted, r == "1,1,0,0");
        // A failAt of 0 marks the run without a fault, which has to delete the point.
        if (step.failAt == 0) {
            EXPECT_TRUE(deleted);
        }
        // A retry completes.
        if (!deleted) {
            // Called outside TrapVoid, so an error in the retry is not swallowed.
            EXPECT_TRUE(config::DeletePoint(2));
            EXPECT_EQ(rows(), "1,1,0,0");
        }
    };
    EXPECT_GE(sweep.run(), 4);
}

}  // namespace
