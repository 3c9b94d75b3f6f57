#pragma once
// The two shift reports on the receipt roll: `xReport` over the runs in
// `nakl_report`, `zReport` over the shift's totals in `zQuery`.
#include "platform/report/report.h"

#include <QHash>
#include <utility>
#include <vector>

namespace cashdesk {

// What both layouts share: the computed fields, the point names looked up
// once per run, and the desk footer's zero rule.
class ShiftLayout : public platform::report::Report {
protected:
    ShiftLayout(const QString& name, const QString& title, bool z);

    void dataInitialize() override;
    void fetchData(bool& eof) override;
    // The desk footer: a total within half a cent of zero prints as zero.
    void deskFooterFormat();

    // Header of one desk; `boldType` makes the desk's type bold (Z); the
    // column heads with their left edges.
    void placeDeskHeader(platform::report::Section& s, bool boldType, const std::vector<std::pair<QString, int>>& heads);
    void placeDeskFooter(platform::report::Section& s, const QString& deskGroup, bool signature);

private:
    bool z_;
    QHash<int, QString> names_;
};

class xReport : public ShiftLayout {
public:
    xReport();

private:
    void GroupFooter3_Format() { deskFooterFormat(); }
};

class zReport : public ShiftLayout {
public:
    zReport();

private:
    void GroupFooter2_Format() { deskFooterFormat(); }
};

// The printed text of a desk total.
QString DeskTotalText(double total);

}  // namespace cashdesk
