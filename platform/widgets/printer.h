#pragma once
// The default printer behind the engine's ReportPrint.
#include "platform/context.h"

namespace platform::widgets {

// Fails before rendering when no default printer is set up.
void printOnDefaultPrinter(const std::function<report::Document()>& render);

}  // namespace platform::widgets
