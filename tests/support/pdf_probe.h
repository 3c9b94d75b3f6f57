#pragma once
// What a PDF holds, read back with poppler's pdfinfo and pdftotext.
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace testsupport {

// The size of each page in points; empty when the file cannot be read.
QList<QSizeF> pdfPageSizes(const QString& path);

struct PdfWord {
    int page;    // from 0
    QRectF box;  // points from the page's top left
    QString text;
};
// Every word as pdftotext places it, page by page, in reading order.
QList<PdfWord> pdfWords(const QString& path);
// The words' texts joined by single blanks.
QString pdfText(const QString& path);

}  // namespace testsupport
