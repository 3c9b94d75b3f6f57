#pragma once
// Handing a document to a print queue (CUPS): the paper the queue takes and
// the job itself.
#include "platform/report/document.h"

#include <QPageLayout>
#include <QStringList>

class QPrinterInfo;

namespace platform::report::detail {

struct Paper {
    QPageLayout layout;
    QStringList options;  // the job's paper options; none: the queue's own paper
};
// The paper of a job: the document's own where the queue takes it (a size
// it lists, custom sizes, or a raw queue that lists none), else the
// printer's own paper. Only turned sideways for a sheet wider than high.
Paper paperFor(const QPrinterInfo& printer, const Document& doc);

// Hands the document to the printer's queue as a PDF job. Throws
// platform::Error, with the queue's own words, when the job is refused or
// cannot be handed over.
void submitJob(const QPrinterInfo& printer, const Document& doc, int copies = 1);

}  // namespace platform::report::detail
