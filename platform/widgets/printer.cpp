#include "platform/widgets/printer.h"

#include "platform/report/report.h"
#include "platform/widgets/printjob.h"

#include <QPrinterInfo>

namespace platform::widgets {

using platform::Error;
namespace errnum = platform::report::errnum;

void printOnDefaultPrinter(const std::function<report::Document()>& render) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw Error(errnum::PRINTER_ERROR, QStringLiteral("Принтер по умолчанию не установлен."));
    report::detail::submitJob(info, render());
}

}  // namespace platform::widgets
