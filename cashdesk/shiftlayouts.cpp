/*
 * Builds the X and Z shift reports on a common base: the constructors set the query, groups and
 * controls, and the base fills the computed fields for each row. dataInitialize adds those fields
 * and widens the paper, then fetchData gives each row its desk name, operation text and signed
 * amount. The desk footer sums the signed amounts, and its format handler prints the total. The
 * left margin has to be set before the run, because the paper width is taken from it.
 */
#include "cashdesk/shiftlayouts.h"

#include "cashdesk/shift.h"
#include "core/lookups.h"
#include "platform/text/numfmt.h"
#include "platform/ui/clock.h"

namespace cashdesk {

using namespace platform::report;

namespace {

// 2693 to 47.5 mm is about 56.7 a millimetre, so positions and sizes are in twips, 1440 to the
// inch.
constexpr int kWidth = 2693;  // within 47.5 mm of the left edge
constexpr int kRow = 250;
const QString kDateTime = QStringLiteral("dd/mm/yyyy h:mm");
const QString kAmount = QStringLiteral("#,##0.00");

Label* label(Section& s, const char* name, QRect r, const QString& caption, bool bold = false) {
    Label* l = s.addLabel(QLatin1String(name), r, caption);
    l->font.size = 8;
    l->font.bold = bold;
    return l;
}

TextBox* box(Section& s, const char* name, QRect r, const char* field, const QString& format = {}, bool bold = false,
             Qt::Alignment align = Qt::AlignLeft) {
    TextBox* t = s.addTextBox(QLatin1String(name), r, QLatin1String(field), format);
    t->font.size = 8;
    t->font.bold = bold;
    t->alignment = align;
    return t;
}

// A type outside the three gives an empty text, which fetchData takes as the sign to count the row
// as 0.
QString operationText(int type) {
    switch (type) {
    case Sale: return QStringLiteral("выручка");
    case CashIn: return QStringLiteral("внос ср-в");
    case CashOut: return QStringLiteral("вынос ср-в");
    default: return {};
    }
}

}  // namespace

QString DeskTotalText(double total) {
    // The range is half open to match rounding half up: -0.005 goes up to 0, while 0.005 becomes
    // 0.01. A leftover from adding doubles, such as -0.000001, thus prints as 0.00.
    if (total >= -0.005 && total < 0.005) return platform::text::format(0, QStringLiteral("0.00"));
    return platform::text::format(total, kAmount);
}

ShiftLayout::ShiftLayout(const QString& name, const QString& title, bool z) : Report(name), z_(z) {
    continuous = true;
    margins = {0, 0, 0, 0};  // the caller sets the left one from the settings
    paperSize = QSize(2700, 0);
    baseFont = Font{QStringLiteral("Arial"), 10};
    Section& h = reportHeader();
    h.height = 3 * kRow + 60;
    Label* t = label(h, "Label1", {0, 0, kWidth, 283}, title, true);
    t->font.size = 10;
    label(h, "Label2", {0, 300, 1134, kRow}, QStringLiteral("Дата печати:"));
    box(h, "datecurrent", {1134, 300, kWidth - 1134, kRow}, "datecurrent", kDateTime);
}

void ShiftLayout::placeDeskHeader(Section& s, bool boldType, const std::vector<std::pair<QString, int>>& heads) {
    s.height = 5 * kRow + 60;
    label(s, "Label3", {0, 0, kWidth, kRow}, QStringLiteral("Касса:"));
    box(s, "NamePoint", {0, kRow, kWidth, kRow}, "NamePoint", {}, true);
    label(s, "Label4", {0, 2 * kRow, 567, kRow}, QStringLiteral("Тип:"));
    box(s, "fisc_nefisc", {567, 2 * kRow, kWidth - 567, kRow}, "fisc_nefisc", {}, boldType);
    label(s, "Label5", {0, 3 * kRow, 850, kRow}, QStringLiteral("Кассир:"));
    box(s, "user_number", {850, 3 * kRow, kWidth - 850, kRow}, "user_number");
    // The heads share the row, each from its left edge to the next; the
    // last (the amount) is right-aligned.
    const size_t n = heads.size();
    for (size_t i = 0; i < n; ++i) {
        // In the X report the heads start at 0, 800, 1400 and 2150, so the third is 750 wide and
        // the last runs to kWidth, 543 wide.
        const int left = heads[i].second, right = i + 1 < n ? heads[i + 1].second : kWidth;
        Label* l = label(s, qPrintable(QStringLiteral("Head%1").arg(i + 1)), {left, 4 * kRow, right - left, kRow},
                         heads[i].first);
        if (i == n - 1) l->alignment = Qt::AlignRight;
    }
}

void ShiftLayout::placeDeskFooter(Section& s, const QString& deskGroup, bool signature) {
    label(s, "Label6", {0, 30, 1300, 283}, QStringLiteral("Остаток"), true);
    TextBox* total = box(s, "Total", {1300, 30, kWidth - 1300, 283}, "RealSum", kAmount, true, Qt::AlignRight);
    total->summary = Summary::Group;
    // This must name the group that breaks per desk, or the total would cover the wrong rows:
    // GroupHeader3 in the X report, GroupHeader2 in the Z report.
    total->summaryGroup = deskGroup;
    int y = 360;
    if (signature) {
        label(s, "Label7", {0, y, 1300, kRow}, QStringLiteral("Подпись кассира"));
        s.addLine(QStringLiteral("Line2"), 1300, y + kRow - 20, kWidth, y + kRow - 20);
        y += kRow + 60;
    }
    s.addLine(QStringLiteral("Line1"), 0, y, kWidth, y);
    // Without a signature the line is at 360 and the height is 450; the signature row adds 310 to
    // both.
    s.height = y + 90;
}

void ShiftLayout::dataInitialize() {
    for (const char* f : {"NamePoint", "fisc_nefisc", "TypeDocText", "datecurrent", "RealSum"})
        addField(QLatin1String(f));
    if (z_) {
        addField(QStringLiteral("sum_oper"));
        addField(QStringLiteral("tip_oper"));
    }
    // Emptied for each run, so a point renamed since the last one gets its new name.
    names_.clear();
    // The left margin is added to the roll width, so a margin of 100 gives 2800 and the content
    // keeps its room.
    paperSize = QSize(margins.left + 2700, 0);
}

void ShiftLayout::fetchData(bool& eof) {
    if (eof) return;
    const int point = field(QStringLiteral("point1_number")).toInt();
    auto name = names_.find(point);
    if (name == names_.end()) name = names_.insert(point, core::GetNameOfPoint(point));
    setField(QStringLiteral("NamePoint"), *name);
    setField(QStringLiteral("datecurrent"), platform::ui::clock().now());
    const int type = field(QStringLiteral("nakl_type")).toInt();
    // Each amount is rounded before it is summed, so the total adds up what the lines show.
    const double a = R(field(z_ ? QStringLiteral("Sum-sum_rozn") : QStringLiteral("sum_rozn")).toDouble());
    const QString text = operationText(type);
    setField(z_ ? QStringLiteral("tip_oper") : QStringLiteral("TypeDocText"), text);
    // Cash out counts as negative: a sale of 100, 20 in and 120 out leave 0. The operation's own
    // line shows the amount without this sign.
    setField(QStringLiteral("RealSum"), type == CashOut ? -a : (text.isEmpty() ? 0.0 : a));
    if (z_) setField(QStringLiteral("sum_oper"), a);
    setField(QStringLiteral("fisc_nefisc"), isTrue(field(QStringLiteral("fiscal_document")))
                                                ? QStringLiteral("фискальная")
                                                : QStringLiteral("нефискальная"));
}

void ShiftLayout::deskFooterFormat() {
    TextBox& total = control<TextBox>(QStringLiteral("Total"));
    total.setText(DeskTotalText(total.value().toDouble()));
}

xReport::xReport() : ShiftLayout(QStringLiteral("xReport"), QStringLiteral("Дневной X - отчет"), false) {
    sql = QStringLiteral("select * from nakl_report");
    addGroup(QStringLiteral("GroupHeader1"), QStringLiteral("GroupFooter1"));
    addGroup(QStringLiteral("GroupHeader2"), QStringLiteral("GroupFooter2"), QStringLiteral("point1_number"));
    Group desk = addGroup(QStringLiteral("GroupHeader3"), QStringLiteral("GroupFooter3"),
                          QStringLiteral("fiscal_document"));
    placeDeskHeader(*desk.header, false,
                    {{QStringLiteral("Дата"), 0}, {QStringLiteral("Время"), 800}, {QStringLiteral("Операция"), 1400},
                     {QStringLiteral("Сумма"), 2150}});
    detail().height = 2 * kRow + 30;
    box(detail(), "date_utv", {0, 0, kWidth, kRow}, "date_utv", kDateTime);
    box(detail(), "TypeDocText", {0, kRow, 1700, kRow}, "TypeDocText");
    box(detail(), "sum_rozn", {1700, kRow, kWidth - 1700, kRow}, "sum_rozn", kAmount, false, Qt::AlignRight);
    placeDeskFooter(*desk.footer, QStringLiteral("GroupHeader3"), false);
    // The handler keeps this, so the layout must stay at its address once built; boundLayout holds
    // it by pointer.
    desk.footer->onFormat = [this] { GroupFooter3_Format(); };
}

// Unlike the X report it prints operations without date and time, and leaves a line for the
// cashier's signature.
zReport::zReport() : ShiftLayout(QStringLiteral("zReport"), QStringLiteral("Итоговый Z - отчет"), true) {
    sql = QStringLiteral("select * from zQuery");
    addGroup(QStringLiteral("GroupHeader1"), QStringLiteral("GroupFooter1"), QStringLiteral("point1_number"));
    Group desk = addGroup(QStringLiteral("GroupHeader2"), QStringLiteral("GroupFooter2"),
                          QStringLiteral("fiscal_document"));
    placeDeskHeader(*desk.header, true, {{QStringLiteral("Операция"), 0}, {QStringLiteral("Сумма"), 1700}});
    detail().height = kRow + 30;
    box(detail(), "tip_oper", {0, 0, 1700, kRow}, "tip_oper");
    box(detail(), "sum_oper", {1700, 0, kWidth - 1700, kRow}, "sum_oper", kAmount, false, Qt::AlignRight);
    placeDeskFooter(*desk.footer, QStringLiteral("GroupHeader2"), true);
    desk.footer->onFormat = [this] { GroupFooter2_Format(); };
}

}  // namespace cashdesk
