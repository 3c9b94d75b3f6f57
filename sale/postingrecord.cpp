/*
 * Keeps the progress of one posting in a small text file, one keyword and its values per line.
 * WriteRecord lays down the whole state, the Mark functions append single lines to it, and
 * ReadRecord folds both back into one PostingRecord, so the order of appended marks does not
 * matter to it. CloseRecord ends the cycle by deleting the file, whose mere presence tells the
 * next start that something is left to settle.
 */
#include "sale/postingrecord.h"

#include "core/program.h"
#include "platform/error.h"
#include "platform/text/textfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <unistd.h>

namespace sale {

namespace text = platform::text;

namespace {

void mark(const QString& line) { text::appendLines(RecordPath(), {line}, true); }

}  // namespace

// With 1 and 2 intended and only 1 printed, the result is 2. The points come in ascending order,
// as the map sorts its keys.
QList<int> PostingRecord::undecided() const {
    QList<int> points;
    for (auto it = intended.begin(); it != intended.end(); ++it)
        if (!printed.contains(it.key())) points << it.key();
    return points;
}

QString RecordPath() { return core::programPath() + QStringLiteral("posting_record.txt"); }

// The 16 hexadecimal digits hold no blank or underscore, so the id stays one word in the "posting"
// line and one part of a queue file's name.
QString NewPostingId() { return QUuid::createUuid().toString(QUuid::Id128).left(16); }

std::optional<PostingRecord> ReadRecord() {
    const QString path = RecordPath();
    if (!QFileInfo::exists(path)) return std::nullopt;
    PostingRecord r;
    bool headed = false;
    for (const QString& line : text::readLines(path)) {
        const QString key = line.section(u' ', 0, 0);
        // Everything after the first blank is kept whole, so a path with blanks in it survives;
        // only the numeric lines use the split parts.
        const QString rest = line.section(u' ', 1);
        const QStringList parts = rest.split(u' ');
        // A line with too few parts, such as a mark cut off after its point, is skipped like an
        // unknown keyword.
        if (key == u"posting" && parts.size() >= 5) {
            r.id = parts[0];
            r.front = parts[1];
            r.check = parts[2].toLongLong();
            r.fiscal = parts[3] == u"1";
            r.cashier = parts[4].toInt();
            headed = true;
        } else if (key == u"file") {
            r.files << rest;
        } else if (key == u"receipt") {
            r.receipts << rest.toInt();
        } else if (key == u"handover") {
            r.handovers << rest;
        } else if (key == u"journal") {
            r.journal = rest;
        } else if (key == u"intended" && parts.size() >= 2) {
            r.intended.insert(parts[0].toInt(), parts[1].toLongLong());
        } else if (key == u"printed" && parts.size() >= 2) {
            r.printed.insert(parts[0].toInt(), parts[1].toLongLong());
        } else if (key == u"committed") {
            r.committed = true;
        }
    }
    if (!headed) return std::nullopt;  // a record cut before its first line names nothing
    return r;
}

void WriteRecord(const PostingRecord& r) {
    // This line must come first: without it ReadRecord treats the file as no record at all.
    QStringList lines{QStringLiteral("posting %1 %2 %3 %4 %5")
                          .arg(r.id, r.front, QString::number(r.check), r.fiscal ? QStringLiteral("1") : QStringLiteral("0"),
                               QString::number(r.cashier))};
    for (const QString& f : r.files) lines << QStringLiteral("file ") + f;
    for (int p : r.receipts) lines << QStringLiteral("receipt ") + QString::number(p);
    for (const QString& h : r.handovers) lines << QStringLiteral("handover ") + h;
    if (!r.journal.isEmpty()) lines << QStringLiteral("journal ") + r.journal;
    // Marks already made are written out again, so rewriting a record in progress does not lose
    // them.
    for (auto it = r.intended.begin(); it != r.intended.end(); ++it)
        lines << QStringLiteral("intended %1 %2").arg(it.key()).arg(it.value());
    for (auto it = r.printed.begin(); it != r.printed.end(); ++it)
        lines << QStringLiteral("printed %1 %2").arg(it.key()).arg(it.value());
    if (r.committed) lines << QStringLiteral("committed");
    text::writeFileAtomic(RecordPath(), lines);
}

void MarkIntended(PostingRecord& r, int point, qint64 lastClosed) {
    // The file is marked before the memory: if the append throws, the record in memory does not
    // claim a mark that may not be on disk.
    mark(QStringLiteral("intended %1 %2").arg(point).arg(lastClosed));
    r.intended.insert(point, lastClosed);
}

void MarkPrinted(PostingRecord& r, int point, qint64 number) {
    mark(QStringLiteral("printed %1 %2").arg(point).arg(number));
    r.printed.insert(point, number);
}

void MarkCommitted(PostingRecord& r) {
    mark(QStringLiteral("committed"));
    r.committed = true;
}

void CloseRecord() {
    const QString path = RecordPath();
    const QByteArray name = QFile::encodeName(path);
    // A file that is already gone counts as removed; only one that still exists is an error.
    if (::unlink(name.constData()) != 0 && QFileInfo::exists(path))
        throw platform::Error(platform::errnum::PERMISSION_DENIED, QStringLiteral("Нет доступа к файлу: ") + path);
    // Without the sync a power failure could bring the deleted record back, and the next start
    // would take the posting up again.
    text::syncFolder(QFileInfo(path).absolutePath());
}

}  // namespace sale
