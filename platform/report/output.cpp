#include "platform/context.h"
#include "platform/report/output_p.h"
#include "platform/report/report.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

namespace platform::report {

namespace {

constexpr double TwipsPerInch = 1440;
constexpr int TwipsPerPoint = 20;

// Fonts are sized in twips, the painter's logical unit here.
QFont fontOf(const Font& f, double points) {
    QFont q(f.name);
    q.setPixelSize(std::max(1, qRound(points * TwipsPerPoint)));
    q.setBold(f.bold);
    q.setItalic(f.italic);
    return q;
}

void paintText(QPainter& p, const Item& it) {
    p.setFont(fontOf(it.font, it.font.size));
    int flags = int(it.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    if (it.wordWrap) flags |= Qt::TextWordWrap;
    QString text = it.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    p.drawText(it.rect, flags, text);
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
        p.setFont(fontOf(it.font, it.font.size));
        p.drawText(it.rect, Qt::AlignCenter, it.text);
        return;
    }
    const double kx = it.rect.width() / b.width, ky = it.rect.height() / b.height;
    p.save();
    p.translate(it.rect.topLeft());
    for (const QRectF& r : b.bars) p.fillRect(QRectF(r.x() * kx, r.y() * ky, r.width() * kx, r.height() * ky), Qt::black);
    for (const auto& t : b.texts) {
        const QFont f = fontOf(Font{}, t.size * std::min(kx, ky) / TwipsPerPoint);
        p.setFont(f);
        const double w = QFontMetricsF(f).horizontalAdvance(t.text);
        double x = t.pos.x() * kx;
        if (t.halign == 0) x -= w / 2;
        else if (t.halign == 2) x -= w;
        p.drawText(QPointF(x, t.pos.y() * ky), t.text);
    }
    p.restore();
}

}  // namespace

void paintPage(QPainter& painter, const Document& doc, int pageIndex) {
    if (pageIndex < 0 || pageIndex >= doc.pages.size()) return;
    QPaintDevice* dev = painter.device();
    painter.save();
    painter.scale(dev->logicalDpiX() / TwipsPerInch, dev->logicalDpiY() / TwipsPerInch);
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

bool paintAll(QPainter& painter, QPagedPaintDevice& device, const Document& doc) {
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0 && !device.newPage()) return false;
        paintPage(painter, doc, i);
    }
    return true;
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
    PrintSink old = std::move(context().printSink);
    context().printSink = std::move(sink);
    return old;
}

namespace {

void dispatchPrint(const std::function<Document()>& render) {
    if (context().printSink) {
        PrintSink sink = context().printSink;  // the sink may replace itself
        sink(render());
        return;
    }
    if (!context().printer)
        throw Error(errnum::PRINTER_ERROR, QStringLiteral("Принтер по умолчанию не установлен."));
    Printer printer = context().printer;
    printer(render);
}

}  // namespace

void ReportPrint(Report& layout) {
    dispatchPrint([&layout] { return layout.run(); });
}

void PrintDocument(const Document& doc) {
    dispatchPrint([&doc] { return doc; });
}

void ReportPrint(std::unique_ptr<Report> layout) {
    if (!layout) return;
    ReportPrint(*layout);
}

}  // namespace platform::report
