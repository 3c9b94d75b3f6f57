#pragma once
// The engine's preview: a window of its own per layout.
#include "platform/report/report.h"

class QWidget;

namespace platform::report {

// Opens a preview window of its own, which owns the layout until it is closed.
QWidget* ReportShow(std::unique_ptr<Report> layout);

}  // namespace platform::report
