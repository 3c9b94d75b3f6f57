#pragma once
// What the cash desks, the shift reports and the list of the shift's checks
// share: the document types, the reports' rounding, the shift-closed flag
// and the journal lines these windows write.
#include <QString>
#include <QVariant>
#include <cstdint>

namespace cashdesk {

// `nakl_arh`.`nakl_type`.
enum NaklType : std::uint8_t { Sale = 0, CashIn = 1, CashOut = 2 };

// The reports' amount, rounded half up to cents: floor(100 a + 0.5) / 100
// taken on the amount as shown, so that 1.005 prints as the 1.01 its line
// shows. The Z report tests the desks with it too.
double R(double a);

// A stored Boolean; Null (and anything unreadable) is False.
bool isTrue(const QVariant& v);

// True from the commit of a Z report until the X and Z window opens again.
bool ZReportPrinted();
void setZReportPrinted(bool printed);

// One journal line of these windows: user and document number come from the
// open check's header; without one (the restaurant mode) the user is the
// logged-in `UserNumber` and the document number stays empty.
void WriteCashJournal(const QString& event, const QString& client = {}, const QString& barcode = {},
                      const QString& goods = {}, const QString& quantity = {}, const QString& balance = {});

}  // namespace cashdesk
