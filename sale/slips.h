#pragma once
// The non-fiscal receipt slips: `ShopSlip` for the 38 and 50 mm rolls,
// `ShopSlip80` for the 80 mm roll. Both read the open check through
// ShopSlip_Query on the connection they are bound to, unless handed a
// recordset with the same fields (a duplicate).
#include "platform/report/report.h"

#include <memory>

namespace sale {

// What both slips share: the fields they add to each record and the header
// that names the shop and the cashier.
class SlipLayout : public platform::report::Report {
protected:
    SlipLayout(const QString& name, int printWidth);

    // The user named after "Кассир".
    virtual int cashierNumber() const = 0;

    void dataInitialize() override;
    void fetchData(bool& eof) override;
    void GroupHeader1_Format();

    Group group;  // GroupHeader1 / GroupFooter1, spanning the whole slip

private:
    int printWidth_;  // twips, the roll's printable width
};

// 38 and 50 mm: the cashier is the check's own user.
class ShopSlip : public SlipLayout {
public:
    ShopSlip();

protected:
    int cashierNumber() const override;
};

// 80 mm: the cashier is whoever is logged in now (0 before any login).
class ShopSlip80 : public SlipLayout {
public:
    ShopSlip80();

protected:
    int cashierNumber() const override;

private:
    void Detail_BeforePrint();
};

// The layout for a `slip_width` setting: 0 or 1 ShopSlip, 2 ShopSlip80,
// nullptr for any other value (no slip is printed).
std::unique_ptr<SlipLayout> CreateSlipLayout(int slipWidth);

// Turns a slip into the duplicate of a whole check: the number printed is
// the check's (`nakl_number_master`), not one trading point's document, and
// the closing caption says so.
void MarkAsDuplicate(platform::report::Report& slip);

}  // namespace sale
