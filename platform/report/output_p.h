#pragma once
// Shared by the outputs of the engine: the paper a document goes on and
// painting all pages.
#include "platform/report/document.h"

#include <QPageLayout>

class QPainter;
class QPagedPaintDevice;

namespace platform::report::detail {

// The document's own paper, no margins (the layout places everything itself).
QPageLayout pageLayoutFor(const Document& doc);

// Paints every page on a device already begun by the painter; a roll longer
// than the device's paper goes on over further pages.
// Returns false when the device refused a new page.
bool paintAll(QPainter& painter, QPagedPaintDevice& device, const Document& doc);

}  // namespace platform::report::detail
