/*
 * Lays out the key map printouts and picks the data for each. Keyboard1 and Keyboard3 go row by
 * row: dataInitialize() adds a TovarName field and fetchData() fills it by looking up the row's
 * barcode. Keyboard2 opens its own recordset and fills a fixed set of labels in one pass, just
 * before its report header prints. MakeKeyMapPrintout() joins a menu item to its layout and, where
 * needed, to a connection and query. Sizes are in twips, 1440 to the inch.
 */
#include "config/keyboardreports.h"

#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "platform/keys/virtualkeys.h"

namespace config {

using namespace platform::report;

namespace {

const QString kTitle = QStringLiteral(
    "Перечень товаров и их штрих-кодов, закрепленных за клавишами РС клавиатуры");

// Margins that leave the printable width on the paper, split evenly.
Margins centredFor(int paperWidth, int printableWidth, int topBottom) {
    // An odd remainder goes to the right margin, so the printable width stays exact: 4535 - 4110
    // leaves 425, split into 212 and 213.
    const int side = (paperWidth - printableWidth) / 2;
    return {side, topBottom, paperWidth - printableWidth - side, topBottom};
}

Font font(double points, bool bold = false) { return Font{QStringLiteral("Arial"), points, bold}; }

void setTovarName(Report& r) {
    r.setField(QStringLiteral("TovarName"), core::GetTovarNameByBarcode(r.field(QStringLiteral("Barcode")).toString()));
}

}  // namespace

// Computes the check digit from the others and compares it with the last one. For 12345670 the
// weighted sum is 3+2+9+4+15+6+21 = 60; 10 - 0 gives 10, which the outer modulo turns into the
// expected 0. An empty code fails the length test, so back() has a character to read.
bool IsValidEan(const QString& code) {
    if (code.size() != 8 && code.size() != 13) return false;
    int sum = 0;
    for (int i = 0; i < code.size(); ++i) {
        // isDigit() also accepts digits of other scripts; the second test leaves only 0 to 9,
        // which the subtraction below relies on.
        if (!code[i].isDigit() || code[i].unicode() > '9') return false;
        // The check digit has been tested as a digit but must stay out of the sum.
        if (i == code.size() - 1) break;
        const int digit = code[i].unicode() - '0';
        // Weights 3 and 1 alternate from the digit before the check digit.
        sum += ((code.size() - 1 - i) % 2 == 1) ? 3 * digit : digit;
    }
    return (10 - sum % 10) % 10 == code.back().unicode() - '0';
}

// --- Keyboard1 ---

Keyboard1::Keyboard1() : Report(QStringLiteral("Keyboard1")) {
    margins = centredFor(paperSize.width(), 10200, 567);  // the 34 keys fit one page
    baseFont = font(14);
    pageHeader().height = 615;
    Label* title = pageHeader().addLabel(QStringLiteral("Label1"), {0, 0, 10205, 567}, kTitle);
    title->font = font(12, true);
    detail().height = 400;
    detail().addTextBox(QStringLiteral("KeyDescribe"), {0, 0, 1134, 400}, QStringLiteral("KeyDescribe"))->font =
        font(14, true);
    detail().addTextBox(QStringLiteral("Barcode"), {1134, 0, 2409, 400}, QStringLiteral("Barcode"));
    detail().addTextBox(QStringLiteral("TovarName"), {3543, 0, 6095, 400}, QStringLiteral("TovarName"));
    // The boxes take the section's current height before printing, so a row stays even across its
    // columns if that height is not the designed 400.
    detail().onBeforePrint = [this] {
        for (const auto& c : detail().controls())
            if (c->kind() == ControlKind::TextBox) c->height = detail().height;
    };
    pageFooter().height = 540;
}

void Keyboard1::activate() { detail().height = 400; }

// The name is a field added to the report's own data, so the TovarName box can bind to it like a
// column.
void Keyboard1::dataInitialize() { addField(QStringLiteral("TovarName")); }

void Keyboard1::fetchData(bool& eof) {
    // At the end of the data there is no row to read a barcode from.
    if (!eof) setTovarName(*this);
}

// --- Keyboard3 ---

Keyboard3::Keyboard3() : Report(QStringLiteral("Keyboard3")) {
    continuous = true;
    const int roll = 4535;  // 80 mm
    paperSize = QSize(roll, 0);
    margins = centredFor(roll, 4110, 0);
    baseFont = font(10);
    // The default query, kept by Print80; Print80woempty replaces it after construction.
    sql = QStringLiteral("select * from keyboard order by keydescribe");
    reportHeader().height = 855;
    reportHeader().addLabel(QStringLiteral("Label1"), {0, 0, 3969, 850}, kTitle)->font = font(12, true);
    detail().height = 1560;
    detail().addTextBox(QStringLiteral("KeyDescribe"), {0, 142, 1134, 850}, QStringLiteral("KeyDescribe"))->font =
        font(28, true);
    detail().addBarcode(QStringLiteral("BarcodePicture"), {1276, 142, 2693, 850}, QStringLiteral("Barcode"));
    TextBox* text = detail().addTextBox(QStringLiteral("BarcodeText"), {709, 850, 2693, 284}, QStringLiteral("Barcode"));
    // Hidden by default; fetchData() shows it for a row whose code cannot be drawn as bars.
    text->visible = false;
    TextBox* name = detail().addTextBox(QStringLiteral("TovarName"), {0, 1134, 3969, 425}, QStringLiteral("TovarName"));
    name->font = font(14);
    // One line in its box: a long name is cut there rather than half shown on a second line.
    name->wordWrap = false;
}

void Keyboard3::dataInitialize() { addField(QStringLiteral("TovarName")); }

void Keyboard3::fetchData(bool& eof) {
    if (eof) return;
    setTovarName(*this);
    // The same control serves every row, so size and visibility are set afresh each time. A
    // one-character key prints at 28 points, a longer caption at 14 to suit the narrow box.
    control(QStringLiteral("KeyDescribe")).font.size =
        field(QStringLiteral("KeyDescribe")).toString().size() > 1 ? 14 : 28;
    const QString code = field(QStringLiteral("Barcode")).toString();
    auto& picture = control<Barcode>(QStringLiteral("BarcodePicture"));
    // The style follows length alone, while IsValidEan() decides whether bars appear. A 12-digit
    // code selects Ean8 here but is then printed as text; an empty code prints neither bars nor
    // text.
    picture.style = code.size() < 13 ? BarcodeStyle::Ean8 : BarcodeStyle::Ean13;
    // A code that no symbology takes prints as text instead of bars.
    const bool bars = IsValidEan(code);
    picture.visible = bars;
    control(QStringLiteral("BarcodeText")).visible = !bars && !code.isEmpty();
}

// --- Keyboard2 ---

namespace {

// One row of keys with a common top and a left edge per key. Position in the table is the key's
// index: 12 + 11 + 10 + 1 gives 34 keys, numbered 0 to 33. Moving an entry therefore gives the
// place another caption.
struct KeyPlace {
    int top;
    QList<int> lefts;
};

// Rows of the picture: key indices 0-11, 12-22, 23-32, then the space bar.
const KeyPlace kRows[] = {
    {142, {283, 1559, 2835, 4110, 5386, 6661, 7937, 9213, 10488, 11764, 13039, 14315}},
    {2693, {992, 2268, 3543, 4819, 6094, 7370, 8646, 9921, 11197, 12472, 13748}},
    {5244, {1559, 2835, 4110, 5386, 6661, 7937, 9213, 10488, 11764, 13039}},
    {7795, {4110}},
};

}  // namespace

// The constructor creates labels under these names and ReportHeader_BeforePrint() finds them by
// the same names, so both must go through these two functions.
QString Keyboard2::keyLabelName(int index) { return QStringLiteral("lblKey%1").arg(index); }
QString Keyboard2::nameLabelName(int index) { return QStringLiteral("lblName%1").arg(index); }

Keyboard2::Keyboard2() : Report(QStringLiteral("Keyboard2")) {
    paperSize = QSize(16838, 11906);
    margins = centredFor(paperSize.width(), 15855, 720);
    baseFont = font(12);
    reportHeader().height = 10410;
    // Counts on across the rows and does not restart with each one.
    int index = 0;
    for (const KeyPlace& row : kRows)
        for (int left : row.lefts) {
            // Index 33 is the space bar, the only wide key.
            const int width = index == 33 ? 7512 : 1134;
            const QString caption = platform::keys::KeyCaption(index);
            Label* key = reportHeader().addLabel(keyLabelName(index), {left, row.top, width, 425}, caption);
            key->font = font(16, true);
            key->alignment = Qt::AlignHCenter;
            // Sits directly under the 425-high key label. The caption is a placeholder until the
            // header is about to print.
            Label* name = reportHeader().addLabel(nameLabelName(index), {left, row.top + 425, width, 1984}, caption);
            name->font = font(12);  // left: a word wider than the key keeps its beginning
            ++index;
        }
    reportHeader().onBeforePrint = [this] { ReportHeader_BeforePrint(); };
    detail().height = 400;
    detail().addTextBox(QStringLiteral("Field1"), {0, 0, 1134, 400})->visible = false;
    detail().addTextBox(QStringLiteral("Field2"), {1134, 0, 1134, 400})->visible = false;
}

void Keyboard2::activate() { detail().height = 400; }

void Keyboard2::dataInitialize() {
    // A static client-side cursor suits the repeated rewinding and searching done for each key.
    rstKeyboard = core::OpenRecordset(QStringLiteral("select * from keyboard"), core::LocalConnection(),
                                      platform::db::Cursor::Static, platform::db::Cursor::ClientSide,
                                      platform::db::Cursor::ReadOnly);
}

void Keyboard2::ReportHeader_BeforePrint() {
    // Relies on the constructor having made a name label for every index below KeyMapSize.
    for (int i = 0; i < platform::keys::KeyMapSize; ++i) {
        const QString caption = platform::keys::KeyCaption(i);
        auto& label = control<Label>(nameLabelName(i));
        // The caption the layout was designed with, so a second run finds the key again.
        label.caption = caption;
        // The search for the previous key may have moved the cursor, so each one begins again at
        // the first row.
        rstKeyboard.moveFirst();
        // An apostrophe inside the quoted criterion would end the string early, so that key is
        // looked up by its key code.
        const bool found = caption == QStringLiteral("'") ? rstKeyboard.find(QStringLiteral("Keycode = 222"))
                                                          : rstKeyboard.find(QStringLiteral("KeyDescribe = '%1'").arg(caption));
        // A key with no row keeps its caption on the name label. For one that is found, the line
        // break drops the product name one line down.
        if (found)
            label.caption = QStringLiteral("\r\n") +
                            core::GetTovarNameByBarcode(rstKeyboard.value(QStringLiteral("Barcode")).toString());
    }
}

// --- The menu ---

QString KeyMapPrintoutCaption(KeyMapPrintout item) {
    switch (item) {
    case KeyMapPrintout::TovarUnsort: return QStringLiteral("Без сортировки (слева-направо, сверху-вниз) A4");
    case KeyMapPrintout::TovarSortedAlphavit: return QStringLiteral("С сортировкой (алфавит) A4");
    case KeyMapPrintout::Print80: return QStringLiteral("С сортировкой (алфавит) для принтера чеков 80 мм");
    case KeyMapPrintout::Print80woempty:
        return QStringLiteral("С сортировкой (алфавит) для принтера чеков 80 мм - без пустых ячеек");
    case KeyMapPrintout::TovarAsKeyboard: return QStringLiteral("Клавиатурный вид A4");
    }
    return {};
}

// The returned names are string literals: they live as long as the program and must not be freed.
const char* KeyMapPrintoutName(KeyMapPrintout item) {
    switch (item) {
    case KeyMapPrintout::TovarUnsort: return "TovarUnsort";
    case KeyMapPrintout::TovarSortedAlphavit: return "TovarSortedAlphavit";
    case KeyMapPrintout::Print80: return "Print80";
    case KeyMapPrintout::Print80woempty: return "Print80woempty";
    case KeyMapPrintout::TovarAsKeyboard: return "TovarAsKeyboard";
    }
    return "";
}

// Both A4 lists share one layout and differ only in their query. Keyboard2 gets neither connection
// nor query here, because its dataInitialize() opens the table itself. A value outside the enum
// yields a null pointer.
std::unique_ptr<Report> MakeKeyMapPrintout(KeyMapPrintout item) {
    std::unique_ptr<Report> r;
    switch (item) {
    case KeyMapPrintout::TovarUnsort:
    case KeyMapPrintout::TovarSortedAlphavit:
        r = std::make_unique<Keyboard1>();
        ReportBindConnection(*r, core::LocalConnection());
        ReportSetSql(*r, item == KeyMapPrintout::TovarUnsort ? QStringLiteral("select * from keyboard")
                                                             : QStringLiteral("select * from keyboard order by keycode"));
        break;
    case KeyMapPrintout::Print80:
    case KeyMapPrintout::Print80woempty:
        r = std::make_unique<Keyboard3>();
        ReportBindConnection(*r, core::LocalConnection());
        if (item == KeyMapPrintout::Print80woempty)
            ReportSetSql(*r, QStringLiteral("select * from keyboard where barcode <> '' order by keycode"));
        break;
    case KeyMapPrintout::TovarAsKeyboard: r = std::make_unique<Keyboard2>(); break;
    }
    return r;
}

}  // namespace config
