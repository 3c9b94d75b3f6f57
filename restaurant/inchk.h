#pragma once
// The fiscal hand-over file "in_chk.txt" that the outside fiscal program
// takes from the fiscal folder: one file per fiscal point of a posting.
// Files wait in order in the program folder until the fiscal folder is
// free (no "in_chk.txt" there), so none is ever replaced or lost.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace restaurant {

struct InChkItem {
    qint32 reestrNumber = 0;
    QString tovarName;
    QString izmerName;
    double kol = 0;
    double cena = 0;
};

// A blank or "-", then the plain digits: " 2", " 12.5", " .5", "-3".
QString InChkNumber(double value);
// ";" becomes "," and a line break a blank, so a name cannot break a record.
QString InChkName(const QString& name);
QString InChkHeader();
// The whole file: the header and a line per item, all with the same
// counter, date, time and point sum.
QStringList InChkLines(int userNumber, int docNumber, const std::vector<InChkItem>& items, double pointSum,
                       const QDateTime& moment);

class InChkQueue {
public:
    explicit InChkQueue(const QString& programFolder);

    // Files waiting to be handed over, oldest first.
    QStringList waiting() const;
    // Writes the next file of the queue under ".tmp" (before the commit),
    // marked with the shift document it belongs to, and gives that path. A
    // staged file of the same document is a leftover of a posting that never
    // committed (the number is free again) and goes.
    QString stage(const QStringList& lines, qint64 naklNumber);
    // Gives a staged file its place in the queue (after the commit).
    static void publish(const QString& stagedPath);
    // Removes a staged file of a posting that did not commit; never throws.
    static void discard(const QString& stagedPath);
    // Queues the staged files whose document was committed: those a failure
    // between the commit and publish() left behind.
    void adopt(const std::function<bool(qint64 naklNumber)>& committed);

    // Hands the waiting files over while the fiscal folder takes them: the
    // oldest is copied there as "in_chk.tmp" and renamed "in_chk.txt" only
    // where none is present, then leaves the queue. Stops at the first
    // failure, which names the file left waiting.
    struct Outcome {
        int handed = 0;
        std::optional<QString> failure;
    };
    Outcome handOver(const QString& fiscalFolder);

private:
    int nextNumber() const;
    QString folder_;
};

}  // namespace restaurant
