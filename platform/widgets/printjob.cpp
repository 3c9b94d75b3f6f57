#include "platform/widgets/printjob.h"

#include "platform/report/output_p.h"
#include "platform/report/report.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace platform::report::detail {

using platform::Error;

namespace {

constexpr double TwipsPerInch = 1440;
constexpr int TwipsPerPoint = 20;
constexpr int JobTimeoutMs = 60000;

Error printError(const QString& printer, const QString& reason) {
    QString text = QStringLiteral("Ошибка печати на принтере \"%1\"").arg(printer);
    // lp names itself first ("/usr/bin/lp: ..."); the user needs only the queue's words.
    static const QRegularExpression self(QStringLiteral("^\\S*\\blp:\\s*"));
    const QString why = reason.trimmed().remove(self);
    return Error(errnum::PRINTER_ERROR, why.isEmpty() ? text + u'.' : text + QStringLiteral(": ") + why);
}

}  // namespace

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

}  // namespace platform::report::detail
