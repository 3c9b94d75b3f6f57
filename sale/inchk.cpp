/*
 * Formats one point's sale lines as semicolon-separated text and moves the resulting files through
 * a queue whose state lives entirely in file names. A file passes from stage to publish to
 * handOver, and its progress is marked by renaming, so a restarted program can tell from the
 * folder how far each one got. The queue object holds only its folder path, and the folder is
 * listed anew whenever the order or the next place is needed.
 */
#include "sale/inchk.h"

#include "platform/context.h"
#include "platform/error.h"
#include "platform/text/numfmt.h"
#include "platform/text/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace sale {

namespace text = platform::text;
using platform::Error;

namespace {

const QString QueuePrefix = QStringLiteral("in_chk_");
const QString QueueSuffix = QStringLiteral(".txt");
const QString StagedSuffix = QStringLiteral(".tmp");

// File names are appended to a folder by plain concatenation, so it must end in a slash; one
// already there is not doubled.
QString withSeparator(QString folder) {
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

// The file layer's fault seam, for the operations made here.
void seam(const QString& path) {
    if (std::optional<platform::Fault> f = platform::context().fileSeam.next())
        throw Error(f->number, f->description + QStringLiteral(": ") + path);
}

// Renames without replacing: false when `to` is there already.
bool renameNoReplace(const QString& from, const QString& to) {
    seam(to);
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) return true;
    // A taken name is an ordinary answer, not an error: handOver stops there and leaves the file
    // marked for a later call.
    if (errno == EEXIST) return false;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the flag: a link never replaces either.
        if (::link(a.constData(), b.constData()) == 0) {
            ::unlink(a.constData());
            return true;
        }
        if (errno == EEXIST) return false;
    }
    throw Error(platform::errnum::PATH_NOT_FOUND,
                QStringLiteral("Не удалось переименовать файл: %1 (%2)").arg(from, QString::fromLocal8Bit(strerror(errno))));
}

// "in_chk_<place in the queue>_<posting id>_<point>.txt", ".handing" while handed over.
struct QueueName {
    // -1 means the name is not in the queue: waiting skips it, and in nextNumber it cannot exceed
    // the starting 0.
    int number = -1;
    bool handing = false;
};

// Staged names end in ".txt.tmp" and so do not match, which keeps them out of the queue until they
// are published. "in_chk_0000000007_ab12_3.txt.handing" gives number 7 with handing set.
QueueName parseName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^in_chk_(\\d{10})_[0-9A-Za-z]+_\\d+\\.txt(\\.handing)?$"));
    const auto m = re.match(name);
    if (!m.hasMatch()) return {};
    return {m.captured(1).toInt(), !m.captured(2).isEmpty()};
}

const QString HandingSuffix = QStringLiteral(".handing");

}  // namespace

QString InChkNumber(double value) {
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + text::plain(std::abs(value));
}

QString InChkName(const QString& name) {
    QString s = name;
    // The pair goes first, so that a CR LF becomes one blank and not two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    s.replace(u';', u',');
    return s;
}

QString InChkHeader() {
    return QStringLiteral(
        "user_number; doc_number; tovar_number; tovar_name; izmer_name; kol; cena; comment; otdel; gruppa; nalog; "
        "date_chk; time_chk; summa_opl");
}

QStringList InChkLines(int userNumber, int docNumber, const std::vector<InChkItem>& items, double pointSum,
                       const QDateTime& moment) {
    const QString date = moment.date().toString(QStringLiteral("dd.MM.yyyy"));
    const QString time = moment.time().toString(QStringLiteral("HH:mm:ss"));
    const QString sum = InChkNumber(pointSum);
    QStringList lines{InChkHeader()};
    // The fields follow the order of InChkHeader, so the two must change together. After cena the
    // fixed ";;1;1;1; " leaves comment empty and sets otdel, gruppa and nalog to 1. InChkNumber
    // brings its own blank, so a quantity of 2 follows its semicolon after two blanks.
    for (const InChkItem& i : items)
        lines << QString::number(userNumber) + QStringLiteral("; ") + QString::number(docNumber) +
                     QStringLiteral("; ") + QString::number(i.reestrNumber) + QStringLiteral("; ") +
                     InChkName(i.tovarName) + QStringLiteral("; ") + InChkName(i.izmerName) + QStringLiteral("; ") +
                     InChkNumber(i.kol) + QStringLiteral("; ") + InChkNumber(i.cena) + QStringLiteral(";;1;1;1; ") +
                     date + QStringLiteral("; ") + time + QStringLiteral("; ") + sum;
    return lines;
}

InChkQueue::InChkQueue(const QString& programFolder) : folder_(withSeparator(programFolder)) {}

QStringList InChkQueue::waiting() const {
    QStringList files;
    // Name order is queue order because the place is padded with zeros to ten digits: 0000000009
    // sorts before 0000000010.
    const QStringList names = QDir(folder_).entryList({QueuePrefix + QStringLiteral("*")}, QDir::Files, QDir::Name);
    for (const QString& n : names)
        if (parseName(n).number >= 0) files << folder_ + n;
    return files;
}

int InChkQueue::nextNumber() const {
    // Files marked ".handing" count too, so their place is not given out again while they exist.
    // Places 4 and 7 lead to 8; an empty queue starts at 1.
    int last = 0;
    const QStringList names = QDir(folder_).entryList({QueuePrefix + QStringLiteral("*")}, QDir::Files);
    for (const QString& n : names) last = std::max(last, parseName(n).number);
    return last + 1;
}

QString InChkQueue::stagedPath(const QString& postingId, int point) const {
    return folder_ + QueuePrefix + postingId + u'_' + QString::number(point) + QueueSuffix + StagedSuffix;
}

void InChkQueue::stage(const QString& path, const QStringList& lines) {
    try {
        text::TextWriter w(path);
        w.writeLines(lines);
        w.close();
    } catch (...) {
        // The writer is already destroyed when the handler runs, so the partial file is removed
        // before the error goes on to the caller.
        discard(path);
        throw;
    }
}

void InChkQueue::publish(const QString& stagedPath) const {
    if (!QFileInfo::exists(stagedPath)) return;  // in the queue already
    // With 8 as the next place, "in_chk_ab12_3.txt.tmp" loses its suffix and prefix, leaving
    // "ab12_3.txt", and becomes "in_chk_0000000008_ab12_3.txt".
    QString name = QFileInfo(stagedPath).fileName();
    name.chop(StagedSuffix.size());
    name.remove(0, QueuePrefix.size());
    text::commitTemp(stagedPath,
                     folder_ + QueuePrefix + QStringLiteral("%1").arg(nextNumber(), 10, 10, QLatin1Char('0')) + u'_' + name);
}

void InChkQueue::discard(const QString& stagedPath) { ::unlink(QFile::encodeName(stagedPath).constData()); }

InChkQueue::Outcome InChkQueue::handOver(const QString& fiscalFolder) {
    Outcome out;
    const QString folder = withSeparator(fiscalFolder);
    const QString target = folder + QStringLiteral("in_chk.txt");
    const QString tmp = folder + QStringLiteral("in_chk.tmp");
    // A marked file keeps its place and so comes before later ones. The order matters because all
    // files share the one "in_chk.tmp", which must be used up before the next copy is written.
    for (const QString& file : waiting()) {
        try {
            QString handing = file;
            if (!file.endsWith(HandingSuffix)) {
                if (QFileInfo::exists(target)) break;  // not taken yet: the next one waits
                // The copy is complete before it gets the name the fiscal program reads.
                text::TextWriter w(tmp);
                w.writeLines(text::readLines(file));
                w.close();
                handing = file + HandingSuffix;
                // A death before this rename leaves the file unmarked, and the next call writes
                // the copy again; after it the copy is used as it stands.
                text::commitTemp(file, handing);
            }
            // Marked: its complete copy is "in_chk.tmp" until it is renamed,
            // and once that copy is gone the file has been handed over.
            if (QFileInfo::exists(tmp)) {
                // The target may have appeared since the first look. The file then keeps its mark
                // and its copy, and no failure is reported.
                if (QFileInfo::exists(target) || !renameNoReplace(tmp, target)) break;
            }
            seam(handing);
            // If the removal fails, a later call finds the mark without the copy and repeats only
            // the removal.
            if (::unlink(QFile::encodeName(handing).constData()) != 0)
                throw Error(platform::errnum::PERMISSION_DENIED, QStringLiteral("Не удалось удалить файл: ") + handing);
            ++out.handed;
        } catch (const Error& e) {
            out.failure = QStringLiteral("Чек для фискальной программы не передан, он ждёт в файле ") + file +
                          QStringLiteral("\n") + e.description();
            // Going on would let a later file overtake the one that failed.
            break;
        }
    }
    return out;
}

}  // namespace sale
