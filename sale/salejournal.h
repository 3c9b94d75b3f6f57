#pragma once
// The journal lines of a posted shop sale: a line per goods ("Утв. по F2"
// or "F11") and after a point's lines its saved exchange file. The posting
// writes them after its commit; a start that finds a booked sale whose
// lines are missing writes them from the shift's documents.
#include "platform/db/connection.h"
#include "sale/postingrecord.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace sale {

struct JournalLine {
    QString goods, quantity, price;
};
struct JournalPoint {
    QList<JournalLine> lines;
    QString grr;  // the exchange file's final path; empty: not named
};

QString SaleEvent(bool fiscal);
// The rows after the user, in WriteStringsToFile's order.
QList<QStringList> SaleJournalRows(qint64 check, const QString& event, const QString& client,
                                   const QList<JournalPoint>& points, const QString& time);
// The journal's time of day.
QString JournalTime(const QTime& t);

// For a booked sale of the record: its lines when the journal does not hold
// them yet (with every file named), else the files named now; nothing for a
// sale without shift documents.
void CompleteSaleJournal(platform::db::Connection& c, const PostingRecord& r, const QStringList& named);

}  // namespace sale
