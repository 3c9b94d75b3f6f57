/*
 * Builds the journal rows of a sale and, for a posting that was interrupted after its commit,
 * writes those still missing. CompleteSaleJournal reads the sale back from the archive tables, one
 * document per point, and matches each document with its exchange file by the end of the file
 * name. What it adds depends on whether the journal already holds the sale: if not, goods lines
 * and file names are written, otherwise only the names of files published just now.
 */
#include "sale/salejournal.h"

#include "core/journal.h"
#include "core/lookups.h"
#include "core/values.h"
#include "platform/db/recordset.h"
#include "platform/text/numfmt.h"
#include "platform/text/textfile.h"
#include "platform/ui/clock.h"

#include <QFileInfo>

namespace sale {

namespace text = platform::text;
using platform::db::Recordset;

namespace {

// A Null from the database becomes an empty text here and 0 in number, so a row is written even
// when a field is missing.
QString textOf(const QVariant& v) { return core::NullToDefault(v, QString()).toString(); }
double number(const QVariant& v) { return core::NullToDefault(v, 0.0).toDouble(); }

// The journal already holds the sale's lines: the check's document with an "Утв. по" event.
bool journalHolds(const QString& path, qint64 check) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    const QString document = QString::number(check);
    for (const QString& line : text::readLines(path)) {
        // The fields are time, document and event. "14:05:09;120;Утв. по F2" matches check 120 but
        // not check 12, as the document is compared whole. A row that only reports a saved file
        // does not count as the sale's lines.
        const QStringList f = line.split(u';');
        if (f.size() > 2 && f[1] == document && f[2].startsWith(QStringLiteral("Утв. по "))) return true;
    }
    return false;
}

}  // namespace

QString SaleEvent(bool fiscal) { return QStringLiteral("Утв. по ") + (fiscal ? QStringLiteral("F11") : QStringLiteral("F2")); }

QString JournalTime(const QTime& t) { return text::formatTime(t, QStringLiteral("hh:nn:ss")); }

QList<QStringList> SaleJournalRows(qint64 check, const QString& event, const QString& client,
                                   const QList<JournalPoint>& points, const QString& time) {
    const QString document = QString::number(check);
    QList<QStringList> rows;
    for (const JournalPoint& p : points) {
        // Each row has nine fields, and the empty ones keep the columns in place. A file row
        // carries its path in the fourth field, where a goods row has the client.
        for (const JournalLine& l : p.lines)
            rows.append({time, document, event, client, QString(), l.goods, l.quantity, l.price, QString()});
        if (!p.grr.isEmpty())
            rows.append({time, document, QStringLiteral("Сохранен файл:"), p.grr, QString(), QString(), QString(),
                         QString(), QString()});
    }
    return rows;
}

void CompleteSaleJournal(platform::db::Connection& c, const PostingRecord& r, const QStringList& named) {
    Recordset docs;
    docs.open(QStringLiteral("select nakl_number, point1_number, point2_number, user_number from nakl_arh "
                             "where nakl_number_master=? order by nakl_number"),
              c, {r.check});
    // Without archived documents there is neither a user nor any line to write.
    if (docs.eof()) return;
    // User and client are taken from the first document and used for all rows.
    const QString user = textOf(docs.value(QStringLiteral("user_number")));
    const QString client = core::GetNameOfPoint(core::NullToDefault(docs.value(QStringLiteral("point2_number")), 0).toInt());
    // Asked once before the loop, as nothing is written until all rows are collected. An empty
    // journal path counts as not written.
    const bool linesWritten = journalHolds(r.journal, r.check);
    QList<JournalPoint> points;
    for (; !docs.eof(); docs.moveNext()) {
        JournalPoint p;
        // The underscore keeps points apart: "_3" fits a base name ending in "_3" but not one
        // ending in "_13".
        const QString point = u'_' + docs.value(QStringLiteral("point1_number")).toString();
        for (const QString& base : r.files) {
            if (!base.endsWith(point)) continue;
            const QString grr = base + QStringLiteral(".grr");
            // With the sale's lines go the names of all its files; later, only the new ones.
            if (named.contains(grr) || (!linesWritten && QFileInfo::exists(grr))) p.grr = grr;
        }
        if (!linesWritten) {
            Recordset lines;
            lines.open(QStringLiteral("select tovar_name, kol, cena_rozn from list_arh where nakl_number=? "
                                      "order by list_number"),
                       c, {docs.value(QStringLiteral("nakl_number"))});
            for (; !lines.eof(); lines.moveNext())
                p.lines.append({textOf(lines.value(QStringLiteral("tovar_name"))),
                                text::general(number(lines.value(QStringLiteral("kol")))),
                                text::general(number(lines.value(QStringLiteral("cena_rozn"))))});
        }
        points.append(p);
    }
    // The rows carry the time of this completion, not that of the sale.
    const QList<QStringList> rows =
        SaleJournalRows(r.check, SaleEvent(r.fiscal), client, points, JournalTime(platform::ui::clock().time()));
    // When the lines were written before and no file was named now, there are no rows and the
    // journal stays untouched.
    if (!rows.isEmpty()) core::WriteStringsToFile(user, rows);
}

}  // namespace sale
