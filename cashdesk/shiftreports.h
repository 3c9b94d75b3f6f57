#pragma once
// The X and Z reports: the runs of the shift's documents in `nakl_report`,
// the printout, the archive of the totals in `z_arh` and the close of the
// shift.
#include "cashdesk/shift.h"
#include "platform/db/connection.h"

#include <QDateTime>
#include <vector>

namespace cashdesk {

// One `nakl_report` row: documents of one desk that follow each other with
// the same type.
struct NaklReportRun {
    int point = 0;
    bool fiscal = false;
    int naklType = 0;
    int articl = 0;
    int user = 0;
    QDateTime start;  // the run's first document
    double sum = 0;
};

// A shift document as the reports read it.
struct ShiftDocument {
    int number = 0;
    int point = 0;
    bool fiscal = false;
    int naklType = 0;
    int articl = 0;
    int user = 0;
    QDateTime at;  // date_utv + nakl_time
    double sum = 0;
};

struct TradingPoint {
    int number = 0;
    bool fiscalPrint = false;
    QVariant restKassa, restKassaFiscal;
};

// All of `nakl_arh` in the reports' order: point, date plus time, number.
std::vector<ShiftDocument> ReadShiftDocuments(platform::db::Connection& c);
std::vector<TradingPoint> ReadTradingPoints(platform::db::Connection& c);
// The runs: per point in the given order a fiscal pass (points with a
// fiscal printer only), then a non-fiscal pass.
std::vector<NaklReportRun> ComputeNaklReport(const std::vector<TradingPoint>& points,
                                             const std::vector<ShiftDocument>& docs);
// Replaces `nakl_report` with the runs, in one transaction.
void StoreNaklReport(platform::db::Connection& c, const std::vector<NaklReportRun>& runs);
// Appends the `zQuery` totals to `z_arh` (throws on failure).
void ZReportToArh(platform::db::Connection& c);

// The window's routines, each trapping its own errors.
class ShiftReports {
public:
    // frmZX's Form_Load.
    static void Form_Load();
    // The X report (the Z layout while ZReportPrinted): True when printed.
    static bool Command1_Click();
    // The Z report: True when the shift was closed (the window then closes).
    static bool Command2_Click();
};

}  // namespace cashdesk
