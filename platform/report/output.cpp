#include "platform/report/output_p.h"
#include "platform/report/report.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace platform::report {

namespace {

constexpr double TwipsPerInch = 1440;
constexpr int TwipsPerPoint = 20;
constexpr int JobTimeoutMs = 60000;

PrintSink& printSink() {
    static PrintSink sink;
    return sink;
}

void paintText(QPainter& p, const Item& it) {
    p.setFont(qtFont(it.font));
    p.drawText(it.rect, textFlags(it.alignment, it.wordWrap), printedText(it.text));
}

void paintLine(QPainter& p, const Item& it) {
    QPen pen(Qt::black);
    pen.setWidthF(it.lineWeight);  // 0: cosmetic, one device pixel
    p.setPen(pen);
    p.drawLine(it.line);
}

void paintBarcode(QPainter& p, const Item& it) {
    const BarcodeShape& b = it.barcode;
    if (b.isEmpty() || b.width <= 0 || b.height <= 0) {
        // Data that fits no symbology: its digits at least.
        p.setFont(qtFont(it.font));
        p.drawText(it.rect, Qt::AlignCenter, it.text);
        return;
    }
    const double kx = it.rect.width() / b.width, ky = it.rect.height() / b.height;
    p.save();
    p.translate(it.rect.topLeft());
    for (const QRectF& r : b.bars) p.fillRect(QRectF(r.x() * kx, r.y() * ky, r.width() * kx, r.height() * ky), Qt::black);
    for (const auto& t : b.texts) {
        Font digits;
        digits.size = t.size * std::min(kx, ky) / TwipsPerPoint;
        const QFont f = qtFont(digits);
        p.setFont(f);
        const double w = QFontMetricsF(f).horizontalAdvance(t.text);
        double x = t.pos.x() * kx;
        if (t.halign == 0) x -= w / 2;
        else if (t.halign == 2) x -= w;
        p.drawText(QPointF(x, t.pos.y() * ky), t.text);
    }
    p.restore();
}

// Paints a page moved up by `top` twips: a later stretch of a long roll.
void paintFrom(QPainter& painter, const Document& doc, int pageIndex, int top) {
    if (pageIndex < 0 || pageIndex >= doc.pages.size()) return;
    QPaintDevice* dev = painter.device();
    painter.save();
    painter.scale(dev->logicalDpiX() / TwipsPerInch, dev->logicalDpiY() / TwipsPerInch);
    painter.translate(0, -top);
    painter.setPen(Qt::black);
    for (const Item& it : doc.pages[pageIndex].items) {
        switch (it.kind) {
        case ItemKind::Text: paintText(painter, it); break;
        case ItemKind::Line: paintLine(painter, it); break;
        case ItemKind::Barcode: paintBarcode(painter, it); break;
        }
        painter.setPen(Qt::black);
    }
    painter.restore();
}

Error printError(const QString& printer, const QString& reason) {
    QString text = QStringLiteral("Ошибка печати на принтере \"%1\"").arg(printer);
    // lp names itself first ("/usr/bin/lp: ..."); the user needs only the queue's words.
    static const QRegularExpression self(QStringLiteral("^\\S*\\blp:\\s*"));
    const QString why = reason.trimmed().remove(self);
    return Error(errnum::PRINTER_ERROR, why.isEmpty() ? text + u'.' : text + QStringLiteral(": ") + why);
}

}  // namespace

void paintPage(QPainter& painter, const Document& doc, int pageIndex) { paintFrom(painter, doc, pageIndex, 0); }

namespace detail {

QPageLayout pageLayoutFor(const Document& doc) {
    const QSizeF pt(doc.pageSize.width() / double(TwipsPerPoint), doc.pageSize.height() / double(TwipsPerPoint));
    // A sheet wider than high is a standard sheet turned; a roll is never turned.
    const bool landscape = !doc.continuous && pt.width() > pt.height();
    const QSizeF portrait = landscape ? pt.transposed() : pt;
    return QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point);
}

Paper paperFor(const QPrinterInfo& printer, const Document& doc) {
    const QPageLayout own = pageLayoutFor(doc);
    const QList<QPageSize> sizes = printer.isNull() ? QList<QPageSize>() : printer.supportedPageSizes();
    if (sizes.isEmpty()) return {own, {}};  // no queue, or a raw one: the PDF itself is the printout
    for (const QPageSize& s : sizes)
        if (s.isEquivalentTo(own.pageSize()))
            return {QPageLayout(s, own.orientation(), {}), {QStringLiteral("media=") + s.key()}};
    if (printer.supportsCustomPageSizes()) {
        // In whole points, as the PDF's page; the driver's own option too, since
        // the server would round the media size through millimetres.
        const QSize pt = own.pageSize().sizePoints();
        const QString size = QStringLiteral("Custom.%1x%2").arg(pt.width()).arg(pt.height());
        return {own, {QStringLiteral("media=") + size, QStringLiteral("PageSize=") + size}};
    }
    // Never a size the queue would refuse, and never A4 by default: its own paper.
    QPageSize paper = printer.defaultPageSize();
    if (!paper.isValid()) paper = sizes.first();
    return {QPageLayout(paper, own.orientation(), {}), {}};
}

bool paintAll(QPainter& painter, QPagedPaintDevice& device, const Document& doc) {
    const int paper = qRound(device.pageLayout().fullRect(QPageLayout::Point).height() * TwipsPerPoint);
    // A roll longer than the paper goes on over as many sheets as it takes;
    // what a size rounded to whole points leaves over is no sheet of its own.
    const int length = doc.pageSize.height() - TwipsPerPoint;
    const int sheets = doc.continuous && paper > 0 && length > paper ? (length + paper - 1) / paper : 1;
    for (int i = 0; i < doc.pages.size(); ++i)
        for (int k = 0; k < sheets; ++k) {
            if ((i > 0 || k > 0) && !device.newPage()) return false;
            paintFrom(painter, doc, i, k * paper);
        }
    return true;
}

void submitJob(const QPrinterInfo& printer, const Document& doc, int copies) {
    const QString name = printer.printerName();
    const Paper paper = paperFor(printer, doc);
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/brovenal-XXXXXX.pdf"));
    if (!file.open()) throw printError(name, file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setResolution(int(TwipsPerInch));
        writer.setTitle(doc.title);
        writer.setPageLayout(paper.layout);
        QPainter painter;
        if (!painter.begin(&writer)) throw printError(name, {});
        const bool ok = paintAll(painter, writer, doc);
        if (!painter.end() || !ok) throw printError(name, {});
    }
    if (!file.flush()) throw printError(name, file.errorString());

    // lp hands the file to the queue and says whether the queue took it.
    QStringList args{QStringLiteral("-d"), name, QStringLiteral("-t"),
                     doc.title.isEmpty() ? QStringLiteral("Brovenal") : doc.title};
    if (copies > 1) args << QStringLiteral("-n") << QString::number(copies);
    for (const QString& option : paper.options) args << QStringLiteral("-o") << option;
    args << file.fileName();
    QProcess lp;
    lp.setProcessChannelMode(QProcess::MergedChannels);
    lp.start(QStringLiteral("lp"), args, QIODevice::ReadOnly);
    if (!lp.waitForStarted()) throw printError(name, QStringLiteral("lp: ") + lp.errorString());
    if (!lp.waitForFinished(JobTimeoutMs)) {
        lp.kill();
        lp.waitForFinished();
        throw printError(name, QStringLiteral("очередь печати не ответила."));
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        throw printError(name, QString::fromLocal8Bit(lp.readAll()));
}

}  // namespace detail

void writePdf(const Document& doc, const QString& path) {
    QPdfWriter writer(path);
    writer.setResolution(int(TwipsPerInch));
    writer.setTitle(doc.title);
    writer.setPageLayout(detail::pageLayoutFor(doc));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(platform::errnum::PATH_NOT_FOUND, QStringLiteral("Не удалось записать файл '%1'.").arg(path));
    const bool ok = detail::paintAll(painter, writer, doc);
    painter.end();
    if (!ok) throw Error(platform::errnum::DEVICE_IO, QStringLiteral("Не удалось записать файл '%1'.").arg(path));
}

void ReportToPdf(Report& layout, const QString& path) { writePdf(layout.run(), path); }

PrintSink setPrintSink(PrintSink sink) {
    PrintSink old = std::move(printSink());
    printSink() = std::move(sink);
    return old;
}

void ReportPrint(Report& layout) {
    if (printSink()) {
        PrintSink sink = printSink();  // the sink may replace itself
        sink(layout.run());
        return;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw Error(errnum::PRINTER_ERROR, QStringLiteral("Принтер по умолчанию не установлен."));
    detail::submitJob(info, layout.run());
}

void ReportPrint(std::unique_ptr<Report> layout) {
    if (!layout) return;
    ReportPrint(*layout);
}

}  // namespace platform::report
