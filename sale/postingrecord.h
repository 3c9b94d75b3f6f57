#pragma once
// The record of one posting in progress, "posting_record.txt" in the program
// folder, for what a posting hands out of the working database and cannot
// take back: the exchange files, the fiscal receipts and the restaurant's
// hand-over files. It is written whole and flushed before the first of
// them, marked (appended and flushed) at each step that cannot be undone,
// and removed when the posting is complete. The start of either front end
// reads it to finish or clean up what a dead process left.
//
// Lines (Windows-1251, CR LF), a path being the rest of its line:
//   posting <id> <shop|restaurant> <check> <fiscal 0|1> <cashier>
//   file <folder and base name>       an exchange file: base.tmp, then base.grr
//   receipt <point>                   a fiscal receipt the posting prints
//   handover <path>                   a staged hand-over file (".tmp")
//   journal <path>                    the journal file of the sale's lines
//   intended <point> <last closed>    about to send "BegChk"; the printer's
//                                     last closed receipt before it
//   printed <point> <receipt number>  "EndChk" done
//   committed                         the working database holds the sale
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace sale {

struct PostingRecord {
    QString id;       // unique to this posting, also in its hand-over files' names
    QString front;    // "shop" or "restaurant"
    qint64 check = 0;  // nakl_number of the open check or order
    bool fiscal = false;
    int cashier = 0;
    QStringList files;
    QList<int> receipts;
    QStringList handovers;
    QString journal;
    QMap<int, qint64> intended;
    QMap<int, qint64> printed;
    bool committed = false;

    bool anyPrinted() const { return !printed.isEmpty(); }
    // Receipts intended and not marked printed: the printer decides them.
    QList<int> undecided() const;
};

QString RecordPath();
// A fresh id: no two postings share one, whatever the database rolled back.
QString NewPostingId();

// The record left by an earlier posting; none when there is no file (or an
// empty one). Throws when the file cannot be read.
std::optional<PostingRecord> ReadRecord();
// Writes the whole record under ".tmp", flushed, then gives it its name.
void WriteRecord(const PostingRecord& r);
// Marks, each one appended and flushed before it returns.
void MarkIntended(PostingRecord& r, int point, qint64 lastClosed);
void MarkPrinted(PostingRecord& r, int point, qint64 number);
void MarkCommitted(PostingRecord& r);
// The posting is complete: the record goes.
void CloseRecord();

}  // namespace sale
