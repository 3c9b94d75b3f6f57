#pragma once
// Shared by the outputs of the engine: the paper a document goes on,
// painting all pages, and handing a job to the print queue.
#include "platform/report/document.h"

#include <QPageLayout>
#include <QStringList>

class QPainter;
class QPagedPaintDevice;
class QPrinterInfo;

namespace platform::report::detail {

// The document's own paper, no margins (the layout places everything itself).
QPageLayout pageLayoutFor(const Document& doc);

struct Paper {
    QPageLayout layout;
    QStringList options;  // the job's paper options; none: the queue's own paper
};
// The paper of a job: the document's own where the queue takes it (a size
// it lists, custom sizes, or a raw queue that lists none), else the
// printer's own paper. Only turned sideways for a sheet wider than high.
Paper paperFor(const QPrinterInfo& printer, const Document& doc);

// Paints every page on a device already begun by the painter; a roll longer
// than the device's paper goes on over further pages.
// Returns false when the device refused a new page.
bool paintAll(QPainter& painter, QPagedPaintDevice& device, const Document& doc);

// Hands the document to the printer's queue as a PDF job. Throws
// platform::Error, with the queue's own words, when the job is refused or
// cannot be handed over.
void submitJob(const QPrinterInfo& printer, const Document& doc, int copies = 1);

}  // namespace platform::report::detail
