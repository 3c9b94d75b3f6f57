/*
 * Runs a poppler tool as a child process and picks page sizes or words out of its text output with
 * regular expressions. A tool that fails marks the running test as failed and yields empty text,
 * so the callers find no match and return empty results instead of throwing.
 */
#include "pdf_probe.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // waitForFinished also returns false when the program could not be started, so a missing tool
    // ends here too.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString unescape(QString s) {
    // The ampersand goes last: "&amp;lt;" must become "&lt;", and replacing it first would turn
    // that into "<".
    return s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'").replace("&amp;", "&");
}

}  // namespace

QList<QSizeF> pdfPageSizes(const QString& path) {
    QList<QSizeF> sizes;
    // With a page range pdfinfo prints a numbered size line for each page, which the pattern
    // needs; the last page may lie beyond the end.
    const QString info = run("pdfinfo", {"-f", "1", "-l", "100000", path});
    static const QRegularExpression line(R"(Page\s+\d+\s+size:\s+([\d.]+) x ([\d.]+) pts)");
    for (auto m = line.globalMatch(info); m.hasNext();) {
        const auto hit = m.next();
        sizes.append(QSizeF(hit.captured(1).toDouble(), hit.captured(2).toDouble()));
    }
    return sizes;
}

QList<PdfWord> pdfWords(const QString& path) {
    QList<PdfWord> words;
    const QString xhtml = run("pdftotext", {"-bbox", path, "-"});
    static const QRegularExpression tag(
        R"re(<page\b|<word xMin="(-?[\d.]+)" yMin="(-?[\d.]+)" xMax="(-?[\d.]+)" yMax="(-?[\d.]+)">([^<]*)</word>)re");
    // Each page tag raises this before its words follow, so the first page's words get 0.
    int page = -1;
    for (auto m = tag.globalMatch(xhtml); m.hasNext();) {
        const auto hit = m.next();
        if (hit.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        const QPointF from(hit.captured(1).toDouble(), hit.captured(2).toDouble());
        const QPointF to(hit.captured(3).toDouble(), hit.captured(4).toDouble());
        words.append({page, QRectF(from, to), unescape(hit.captured(5))});
    }
    return words;
}

QString pdfText(const QString& path) {
    QStringList texts;
    for (const PdfWord& w : pdfWords(path)) texts.append(w.text);
    return texts.join(' ');
}

}  // namespace testsupport
