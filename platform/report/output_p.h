#pragma once
// Shared by the outputs of the engine: page set-up and painting all pages.
#include "platform/report/document.h"

#include <QPageLayout>

class QPainter;
class QPagedPaintDevice;

namespace platform::report::detail {

// The document's paper, no margins (the layout places everything itself).
QPageLayout pageLayoutFor(const Document& doc);
// Paints every page on a device already begun by the painter.
// Returns false when the device refused a new page.
bool paintAll(QPainter& painter, QPagedPaintDevice& device, const Document& doc);

}  // namespace platform::report::detail
