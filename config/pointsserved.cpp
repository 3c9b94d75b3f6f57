/*
 * Works on the local point_access table for the settings window, while the picker's choices and
 * the point names come from the back office. Adding looks the number up before it inserts, and a
 * change of the flag is a plain update. Deleting carries the most rules: the number of listed
 * rows, the money left in the desks and the user's answer, with the first two tested again inside
 * the transaction. The refusal helpers show their own box and return true, so their caller only
 * has to stop.
 */
#include "config/pointsserved.h"

#include "config/settingseditor.h"
#include "core/lookups.h"
#include "core/program.h"
#include "platform/db/transaction.h"
#include "platform/text/numfmt.h"
#include "platform/text/rounding.h"
#include "platform/ui/dialogs.h"

namespace config {

using platform::db::Recordset;
using platform::ui::Buttons;
using platform::ui::Icon;

namespace {


int listedCount() {
    Recordset rs = core::OpenStatic(QStringLiteral("select * from point_access"), core::LocalConnection());
    return rs.recordCount();
}

bool refuseBalance(int pointNumber, double sum) {
    // In cents: 19.71 - 19.70 left in a desk is the cent it shows.
    if (!(platform::text::cents(sum) > 0.01)) return false;
    const QChar q = u'"';
    platform::ui::msgBox(QStringLiteral("Кассы торговой точки ") + q + core::GetNameOfPoint(pointNumber) + q +
                             QStringLiteral(" имеют общий остаток ") + platform::text::generalCents(sum) +
                             QStringLiteral("\r\n\r\nУдаление доступа к торговой точке возможно только при полностью "
                                            "вынесенных кассах (фискальной и нефискальной)."),
                         Buttons::OK, Icon::Critical, QStringLiteral("Невозможно удалить доступ к ТТ"));
    return true;
}

// Counts the rows before the delete: with two listed, one remains and the deletion may go on; with
// one it is refused.
bool refuseLast() {
    if (listedCount() >= 2) return false;
    platform::ui::msgBox(QStringLiteral("Удаление последней точки невозможно - должен оставаться доступ хотя бы к "
                                        "одной торговой точке."),
                         Buttons::OK, Icon::Exclamation);
    return true;
}

}  // namespace

Recordset OpenPointList() { return OpenDirect(QStringLiteral("SELECT * FROM point_access"), core::LocalConnection()); }

// The test on post is the opposite of the one in OpenPoint2Combo, so a row appears in one of the
// two lists at most. A Null in closed or post fails the test and keeps the row out.
QString PointComboQuery() {
    return QStringLiteral("SELECT point.point_number, point.name_point, point.address, point.saldo FROM point "
                          "WHERE ((point.closed)=0 and (point.post)=0) ORDER BY point.name_point");
}

Recordset OpenPointCombo() { return OpenDirect(PointComboQuery(), core::MainConnection()); }

// Any nonzero number is True, so a stored -1 reads the same as the 1 that AddPoint and
// SetPointFiscal write.
bool FiscalFlag(const QVariant& stored) {
    if (stored.isNull() || !stored.isValid()) return false;
    return stored.toDouble() != 0;
}

// True also when nothing was chosen, so the result alone does not prove that a row was added.
bool AddPoint(const PointChoice& chosen) {
    if (chosen.PointSet == 0) return true;
    Recordset rs = core::OpenStatic(
        QStringLiteral("select * from point_access where point_number=%1").arg(chosen.PointSet), core::LocalConnection());
    if (!rs.eof()) {
        platform::ui::msgBox(QStringLiteral("Такая точка уже присутствует в списке"), Buttons::OK, Icon::Exclamation);
        return false;
    }
    core::LocalConnection().execute(
        QStringLiteral("insert into point_access (point_number, fiscal_print, rest_kassa, rest_kassa_fiscal) "
                       "values (?, ?, 0, 0)"),
        {chosen.PointSet, chosen.CheckFsc ? 1 : 0});
    return true;
}

void SetPointFiscal(int pointNumber, bool fiscal) {
    core::LocalConnection().execute(QStringLiteral("update point_access set fiscal_print=? where point_number=?"),
                                    {fiscal ? 1 : 0, pointNumber});
}

double PointBalance(int pointNumber) {
    // Each desk's Null counts as 0, so one empty desk cannot hide the other's money.
    Recordset rs = core::OpenStatic(
        QStringLiteral("SELECT point_number, Sum(COALESCE(rest_kassa, 0)) AS [Sum-rest_kassa], "
                       "Sum(COALESCE(rest_kassa_fiscal, 0)) AS [Sum-rest_kassa_fiscal] FROM point_access "
                       "GROUP BY point_number HAVING point_number=%1")
            .arg(pointNumber),
        core::LocalConnection());
    // A point that is not listed yields no group and counts as empty.
    if (rs.eof()) return 0;
    return rs.value(QStringLiteral("Sum-rest_kassa")).toDouble() +
           rs.value(QStringLiteral("Sum-rest_kassa_fiscal")).toDouble();
}

bool DeletePoint(int pointNumber, bool* asked) {
    if (refuseLast() || refuseBalance(pointNumber, PointBalance(pointNumber))) return false;
    const QChar q = u'"';
    const auto answer = platform::ui::msgBox(QStringLiteral("Действительно удалить доступ к торговой точке ") + q +
                                                 core::GetNameOfPoint(pointNumber) + q + u'?',
                                             Buttons::YesNo, Icon::Exclamation, QStringLiteral("Удаление доступа к ТТ"));
    // Set for either answer, but left untouched when a refusal came before the question, so the
    // caller has to initialise it.
    if (asked) *asked = true;
    if (answer != platform::ui::Answer::Yes) return false;

    // The tests again, on the rows as they stand, in the transaction of the delete.
    platform::db::Transaction tx(core::LocalConnection());
    // The list or the desks may have changed while the question stood open.
    if (refuseLast() || refuseBalance(pointNumber, PointBalance(pointNumber))) return false;
    core::LocalConnection().execute(QStringLiteral("delete from point_access where point_number = %1").arg(pointNumber));
    tx.commit();
    return true;
}

}  // namespace config
