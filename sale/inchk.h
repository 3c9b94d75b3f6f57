#pragma once
// The fiscal hand-over file "in_chk.txt" that the outside fiscal program
// takes from the fiscal folder: one file per fiscal point of a posting.
// Files wait in order in the program folder until the fiscal folder is
// free (no "in_chk.txt" there), so none is ever replaced or lost.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace sale {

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

// The queue of hand-over files in the program folder. A posting stages its
// files under names of its own ("in_chk_<posting id>_<point>.txt.tmp",
// named in its record) before its commit; after the commit they join the
// queue in order as "in_chk_<place in the queue>_<posting id>_<point>.txt".
// A file being handed over is marked ".handing" once its copy stands
// complete in the fiscal folder, so that no death of the process hands it
// twice or loses it.
class InChkQueue {
public:
    explicit InChkQueue(const QString& programFolder);

    // Files waiting to be handed over, oldest first.
    QStringList waiting() const;
    // Where a posting stages the file of a point.
    QString stagedPath(const QString& postingId, int point) const;
    // Writes a staged file, flushed (before the commit).
    static void stage(const QString& stagedPath, const QStringList& lines);
    // Gives a staged file its place in the queue (after the commit); nothing
    // when it is there already.
    void publish(const QString& stagedPath) const;
    // Removes a staged file of a posting that did not commit; never throws.
    static void discard(const QString& stagedPath);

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

}  // namespace sale
