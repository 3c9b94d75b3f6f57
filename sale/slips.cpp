/*
 * Lays out the two receipt slips control by control and works out what the query does not supply:
 * the line's sum, the moment of printing and the cashier's name. The constructors place the
 * controls once; during a run dataInitialize adds the extra fields, fetchData fills Summa from the
 * record at hand, and the group header's handler stores the cashier's name for the footer to
 * print. Both layouts use the same names for the controls that shared code looks up, so renaming
 * one breaks that code. Margins must be set between construction and the run, since the paper
 * width is computed from them.
 */
#include "sale/slips.h"

#include "core/frontstate.h"
#include "core/lookups.h"
#include "core/settings.h"
#include "platform/ui/clock.h"

#include <initializer_list>

namespace sale {

using namespace platform::report;

namespace {

// One control of a design, as the layouts list them.
struct Design {
    enum Kind { Text, Caption } kind;
    const char* name;
    QRect twips;         // left, top, width, height
    const char* content; // data field of a text box, caption of a label
    double points;
    Qt::Alignment alignment = Qt::AlignLeft;
    // Used for text boxes only; place() does not pass it on for a caption.
    const char* format = "";
    bool bold = false;
};

constexpr auto Right = Qt::AlignRight;
constexpr auto Centre = Qt::AlignHCenter;

// Creates the controls in the order listed. Style is set afterwards through the common base, so
// text boxes and captions get it the same way.
void place(Section& s, std::initializer_list<Design> controls) {
    for (const Design& d : controls) {
        // The two add calls return different pointer types; the cast gives the conditional one
        // common type.
        Control* c = d.kind == Design::Text
                         ? static_cast<Control*>(s.addTextBox(d.name, d.twips, d.content, d.format))
                         : s.addLabel(d.name, d.twips, QString::fromUtf8(d.content));
        c->font.size = d.points;
        c->font.bold = d.bold;
        c->alignment = d.alignment;
    }
}

// Turns a box bound to a field into that field's total. The group spans the whole slip, so lines
// of 2 x 50.25 and 1 x 20 print 120.50 in the footer.
void sumOverGroup(Report& r, const char* box) { r.control<TextBox>(box).summary = Summary::Group; }

// A long goods name wraps onto further rows, and the line's rows grow with it.
void growWithGoodsName(Report& r) {
    // The section has to grow together with the box, or the wrapped rows would run past the line's
    // own height.
    r.detail().canGrow = true;
    r.control<TextBox>(QStringLiteral("Field1")).canGrow = true;
}

}  // namespace

SlipLayout::SlipLayout(const QString& name, int printWidth) : Report(name), printWidth_(printWidth) {
    continuous = true;
    margins = {0, 0, 0, 0};  // the caller sets the left one from the settings
    // Provisional width without margins; dataInitialize replaces it once the caller has set them.
    paperSize = QSize(printWidth, 0);
    baseFont = Font{QStringLiteral("Arial"), 10};
    sql = QStringLiteral("select * from ShopSlip_Query");
    group = addGroup(QStringLiteral("GroupHeader1"), QStringLiteral("GroupFooter1"));
    // The handler holds this, so the layout must stay at its address; CreateSlipLayout hands it
    // out in a unique_ptr, which keeps it there.
    group.header->onFormat = [this] { GroupHeader1_Format(); };
}

void SlipLayout::dataInitialize() {
    addField(QStringLiteral("Summa"));
    addField(QStringLiteral("user_name"));
    addField(QStringLiteral("time_utv"));
    addField(QStringLiteral("date_utv_current"));
    // The moment of printing, so a duplicate shows when it was printed.
    const QDateTime now = platform::ui::clock().now();
    // Time and date come from one reading of the clock, so a slip printed at midnight cannot pair
    // the old date with the new time.
    setField(QStringLiteral("time_utv"), now.time());
    setField(QStringLiteral("date_utv_current"), now.date());
    // The roll carries the margin the caller set beside the printed width.
    paperSize = QSize(margins.left + printWidth_ + margins.right, 0);
}

// An empty quantity or price leaves Summa empty instead of 0. The product is not rounded here:
// 0.125 x 10.50 stays 1.3125 in the field, and the box's format shortens it for print.
void SlipLayout::fetchData(bool& eof) {
    if (eof) return;
    const QVariant kol = field(QStringLiteral("kol")), price = field(QStringLiteral("c_rozn"));
    setField(QStringLiteral("Summa"),
             kol.isNull() || price.isNull() ? QVariant() : QVariant(kol.toDouble() * price.toDouble()));
}

// These boxes have no data field, so their text is set here. This cannot move to the constructor:
// cashierNumber() is virtual and may need the current record.
void SlipLayout::GroupHeader1_Format() {
    control<TextBox>(QStringLiteral("name_firm")).setText(core::name_my_firm());
    control<TextBox>(QStringLiteral("Address")).setText(core::my_address());
    // Set once here; the footer prints it.
    setField(QStringLiteral("user_name"), core::GetUserName(cashierNumber()));
}

// 2700 twips are about 48 mm (1440 to the inch); the text boxes and captions end at 2693 or
// before.
ShopSlip::ShopSlip() : SlipLayout(QStringLiteral("ShopSlip"), 2700) {
    group.header->height = 1260;
    place(*group.header, {
        {Design::Text, "name_firm", {0, 0, 2693, 283}, "", 9},
        {Design::Text, "Address", {0, 283, 2693, 426}, "", 8},
        {Design::Caption, "Label2", {0, 709, 1276, 283}, "Slip No.", 8},
        {Design::Text, "Field3", {1276, 709, 992, 283}, "nakl_number", 8},
        {Design::Caption, "Label1", {0, 964, 794, 283}, "Date", 8},
        {Design::Text, "Field2", {794, 964, 907, 283}, "date_utv_current", 8},
        {Design::Text, "Field8", {1701, 964, 907, 283}, "time_utv", 8},
    });
    detail().height = 750;
    place(detail(), {
        {Design::Text, "Field1", {0, 0, 1630, 425}, "tovar_name", 8},
        {Design::Text, "Field6", {1630, 0, 921, 283}, "Summa", 8, Qt::AlignLeft, "0.00"},
        {Design::Caption, "Label4", {2551, 0, 142, 283}, "A", 8},
        {Design::Text, "Field4", {0, 425, 1063, 284}, "kol", 8, Qt::AlignLeft, "0.000"},
        {Design::Caption, "Label3", {1063, 425, 354, 284}, "x", 10},
        {Design::Text, "Field5", {1630, 425, 921, 284}, "c_rozn", 8, Qt::AlignLeft, "0.00"},
    });
    // The rule lies where the second row ends: 425 + 284 = 709.
    detail().addLine(QStringLiteral("Line1"), 0, 709, 2622, 709);
    growWithGoodsName(*this);
    group.footer->height = 1215;
    place(*group.footer, {
        {Design::Caption, "Label5", {0, 0, 1488, 283}, "Summa", 8},
        {Design::Text, "Field7", {1559, 0, 1134, 283}, "Summa", 8, Qt::AlignLeft, "0.00"},
        {Design::Caption, "Label6", {0, 283, 1488, 284}, "Кассир", 8},
        {Design::Text, "user_name", {1559, 283, 1134, 284}, "user_name", 8},
        {Design::Caption, "Label11", {0, 567, 2693, 567}, "Нефискальный чек", 10, Centre},
    });
    group.footer->addLine(QStringLiteral("Line2"), 0, 1134, 2665, 1134);
    sumOverGroup(*this, "Field7");
}

int ShopSlip::cashierNumber() const { return field(QStringLiteral("user_number")).toInt(); }

// 4245 twips are about 75 mm. The heading captions and the detail boxes share their left edges and
// widths (71 + 1701 = 1772, + 708 = 2480, + 709 = 3189), so a column has to be changed in both
// places.
ShopSlip80::ShopSlip80() : SlipLayout(QStringLiteral("ShopSlip80"), 4245) {
    group.header->height = 1559;
    place(*group.header, {
        {Design::Text, "name_firm", {71, 0, 3898, 283}, "", 9, Qt::AlignLeft, "", true},
        {Design::Text, "Address", {75, 285, 3900, 420}, "", 8},
        {Design::Caption, "Label2", {71, 709, 1205, 283}, "Чек №", 8},
        {Design::Text, "Field3", {1276, 709, 1346, 283}, "nakl_number", 8},
        {Design::Caption, "Label1", {71, 992, 709, 284}, "Дата", 8},
        {Design::Text, "Field2", {780, 992, 992, 284}, "date_utv_current", 8},
        {Design::Text, "Field8", {1772, 992, 850, 284}, "time_utv", 8},
        {Design::Caption, "Label7", {71, 1276, 1701, 283}, "Товар", 8.5},
        {Design::Caption, "Label8", {1772, 1276, 708, 283}, "Кол-во", 8.5, Right},
        {Design::Caption, "Label9", {2480, 1276, 709, 283}, "Цена", 8.5, Right},
        {Design::Caption, "Label10", {3189, 1276, 780, 283}, "Сумма", 8.5, Right},
    });
    detail().height = 210;
    place(detail(), {
        {Design::Text, "Field1", {71, 0, 1701, 213}, "tovar_name", 6},
        {Design::Text, "Field4", {1772, 0, 708, 213}, "kol", 6, Right},
        {Design::Text, "Field5", {2480, 0, 709, 213}, "c_rozn", 6, Right, "#,##0.00"},
        {Design::Text, "Field6", {3189, 0, 780, 213}, "Summa", 6, Right, "#,##0.00"},
    });
    growWithGoodsName(*this);
    detail().onBeforePrint = [this] { Detail_BeforePrint(); };
    group.footer->height = 885;
    place(*group.footer, {
        {Design::Caption, "Label5", {1701, 0, 779, 283}, "Сумма", 8},
        {Design::Text, "Field7", {2480, 0, 1489, 283}, "Summa", 8, Right, "0.00"},
        {Design::Caption, "Label6", {75, 285, 1635, 285}, "Кассир", 8},
        {Design::Text, "user_name", {1695, 285, 2265, 285}, "user_name", 8},
        {Design::Caption, "Label11", {75, 570, 3900, 285}, "Нефискальный чек", 10, Centre},
    });
    sumOverGroup(*this, "Field7");
}

// Taken from the program's state, not from the record: a duplicate printed by another user names
// that user, while ShopSlip names the check's own.
int ShopSlip80::cashierNumber() const { return core::form1State().UserNumber; }

// A wrapped goods name makes the section taller than the other boxes of the row; giving the text
// boxes the section's height keeps them level.
void ShopSlip80::Detail_BeforePrint() {
    for (const auto& c : detail().controls())
        if (c->kind() == ControlKind::TextBox) c->height = detail().height;
}

std::unique_ptr<SlipLayout> CreateSlipLayout(int slipWidth) {
    switch (slipWidth) {
    case 0:
    case 1: return std::make_unique<ShopSlip>();
    case 2: return std::make_unique<ShopSlip80>();
    default: return nullptr;
    }
}

// Works for either layout because both have Field3 and Label11. Call it before the run, as it
// changes a binding, and once per slip, as the caption is appended to: a second call would add the
// mark again.
void MarkAsDuplicate(Report& slip) {
    slip.control<TextBox>(QStringLiteral("Field3")).dataField = QStringLiteral("nakl_number_master");
    Label& closing = slip.control<Label>(QStringLiteral("Label11"));
    closing.caption += QStringLiteral(" (ДУБЛИКАТ)");
}

}  // namespace sale
