#include "cashdesk/shift.h"

#include "core/context.h"
#include "core/frontstate.h"
#include "core/journal.h"
#include "platform/text/numfmt.h"
#include "platform/ui/clock.h"

#include <cmath>

namespace cashdesk {

double R(double a) { return std::floor(100 * a + 0.5) / 100; }

bool isTrue(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d != 0 : v.toBool();
}

bool ZReportPrinted() { return core::workstation().ZReportPrinted; }
void setZReportPrinted(bool printed) { core::workstation().ZReportPrinted = printed; }

void WriteCashJournal(const QString& event, const QString& client, const QString& barcode, const QString& goods,
                      const QString& quantity, const QString& balance) {
    core::CashierState& f = core::form1State();
    QString user = QString::number(f.UserNumber), document;
    if (f.Form1Data.isOpen() && !f.Form1Data.eof() && !f.Form1Data.bof()) {
        user = f.Form1Data.value(QStringLiteral("user_number")).toString();
        document = f.Form1Data.value(QStringLiteral("nakl_number")).toString();
    }
    const QString time = core::JournalTime();
    core::WriteStringToFile(user, time, document, event, client, barcode, goods, quantity, {}, balance);
}

}  // namespace cashdesk
