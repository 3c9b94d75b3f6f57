#include "platform/widgets/printer.h"

#include "platform/report/output_p.h"
#include "platform/report/report.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform::widgets {

using platform::Error;
namespace errnum = platform::report::errnum;

void printOnDefaultPrinter(const std::function<report::Document()>& render) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw Error(errnum::PRINTER_ERROR, QStringLiteral("Принтер по умолчанию не установлен."));
    const report::Document doc = render();
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(doc.title.isEmpty() ? QStringLiteral("Brovenal") : doc.title);
    printer.setFullPage(true);
    printer.setPageLayout(report::detail::pageLayoutFor(doc));
    const auto failed = [&] {
        return Error(errnum::PRINTER_ERROR,
                     QStringLiteral("Ошибка печати на принтере \"%1\".").arg(info.printerName()));
    };
    QPainter painter;
    if (!painter.begin(&printer)) throw failed();
    const bool ok = report::detail::paintAll(painter, printer, doc);
    if (!painter.end() || !ok) throw failed();
}

}  // namespace platform::widgets
