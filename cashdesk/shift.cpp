/*
 * Rounds amounts, reads stored Booleans, writes journal lines and keeps the Z report flag in the
 * workstation object, where these windows share it.
 */
#include "cashdesk/shift.h"

#include "core/context.h"
#include "core/frontstate.h"
#include "core/journal.h"
#include "platform/text/numfmt.h"
#include "platform/text/rounding.h"
#include "platform/ui/clock.h"


namespace cashdesk {

double R(double a) { return platform::text::centsHalfUp(a); }

bool isTrue(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return false;
    bool ok = false;
    // Numbers are tested first, so -1 is true and 0 is false; text that is no number, such as
    // "true", is left to toBool.
    const double d = v.toDouble(&ok);
    return ok ? d != 0 : v.toBool();
}

bool ZReportPrinted() { return core::workstation().ZReportPrinted; }
void setZReportPrinted(bool printed) { core::workstation().ZReportPrinted = printed; }

void WriteCashJournal(const QString& event, const QString& client, const QString& barcode, const QString& goods,
                      const QString& quantity, const QString& balance) {
    const core::JournalOwner owner = core::CheckJournalOwner();
    core::WriteStringToFile(owner.user, core::JournalTime(), owner.document, event, client, barcode, goods, quantity,
                            {}, balance);
}

}  // namespace cashdesk
