// The banded report engine: what a layout places, in which order its events
// run, and its outputs (PDF, printer, preview).
#include "platform/report/report.h"
#include "platform/text/numfmt.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "fixtures/program_folder.h"
#include "support/pdf_probe.h"

using namespace platform::report;
using platform::Error;
using platform::db::Connection;
using platform::db::Recordset;
namespace t = platform::text;

namespace {

// GoogleTest builds a new fixture object for each test, so the tables are created afresh every
// time. That is why one test may empty the lines table without touching the rows another test
// counts on.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The separators are shared state outside the fixture, and the expected texts below are
        // spelled with them: a decimal comma, a no-break space between thousands, dots in dates.
        // TearDown puts them back so that tests run later in the same program don't inherit these.
        t::setDecimalSeparator(u',');
        t::setGroupSeparator(QChar(0xA0));
        t::setDateSeparator(u'.');
        const QString path = dir.filePath("report.mdb");
        // The rows are picked for the edges they reach. In docs, fiscal_document stays 0 from row
        // 3 to row 4 while point1_number goes from 1 to 2, so the inner group has to break because
        // the outer one does. In keys, the third value has five digits and can't be encoded. The
        // 60 rows of nums overflow one A4 page at 400 twips a row but fit on two.
        const char* sql =
            "CREATE TABLE lines (id INTEGER PRIMARY KEY, nakl_number INTEGER, user_number INTEGER,"
            "  tovar_name TEXT(255), kol DOUBLE, c_rozn DOUBLE);"
            "INSERT INTO lines VALUES (1, 42, 7, 'Хлеб', 0.75, 12.5), (2, 42, 7, 'Соль', 1, 1234.5);"
            "CREATE TABLE docs (id INTEGER PRIMARY KEY, point1_number INTEGER, fiscal_document BIT,"
            "  kind TEXT(20), sum_rozn DOUBLE);"
            "INSERT INTO docs VALUES (1, 1, 1, 'a', 10), (2, 1, 1, 'b', 5), (3, 1, 0, 'c', 1), (4, 2, 0, 'd', 2);"
            "CREATE TABLE keys (id INTEGER PRIMARY KEY, Barcode TEXT(20));"
            "INSERT INTO keys VALUES (1, '4006381333931'), (2, '96385074'), (3, '12345');"
            "CREATE TABLE nums (n INTEGER);"
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 60)"
            "  INSERT INTO nums SELECT x FROM c;";
        testsupport::createSqliteFile(path, sql);
        conn.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
    }
    void TearDown() override { t::resetSeparators(); }

    // Declared before conn on purpose: members are destroyed in reverse order, so the connection
    // goes away before the directory that holds its database file is removed.
    QTemporaryDir dir;
    Connection conn;
};

// Logs the format and before-print events of every section.
void logSections(Report& r, QStringList& log) {
    // Covers the sections that exist at the time of the call, so groups must be added first. The
    // handlers keep a reference to log, which has to outlive any run of the report. Each section
    // has one handler per event: assigning onFormat afterwards replaces the logger, and the new
    // handler must then write its own log entry.
    for (Section* s : r.sections()) {
        s->onFormat = [s, &log] { log << s->name + "_Format"; };
        s->onBeforePrint = [s, &log] { log << s->name + "_BeforePrint"; };
    }
}

// A receipt slip: one group over the whole slip, a computed line amount and
// a name set in the header that the footer prints.
class Slip : public Report {
public:
    explicit Slip(bool* released = nullptr) : Report("Slip"), released_(released) {
        // With continuous paper the height of 0 is not a real sheet size; the page ends up as tall
        // as the sections printed on it. The zero margins let the tests compare section offsets
        // directly with page coordinates.
        continuous = true;
        paperSize = QSize(2700, 0);
        margins = {0, 0, 0, 0};
        sql = "select * from lines order by id";
        // No field is given, so nothing can break this group: its header prints before the first
        // row and its footer after the last.
        auto g = addGroup("GroupHeader1", "GroupFooter1");
        g.header->height = 600;
        g.header->addTextBox("name_firm", {0, 0, 2693, 283})->font.size = 9;
        g.header->addTextBox("Field3", {1276, 300, 992, 283}, "nakl_number")->font.size = 8;
        detail().height = 750;
        detail().addTextBox("Field1", {0, 0, 1630, 425}, "tovar_name")->font.size = 8;
        TextBox* amount = detail().addTextBox("Field6", {1630, 0, 921, 283}, "Summa", "0.00");
        amount->alignment = Qt::AlignRight;
        detail().addTextBox("Field4", {0, 425, 1063, 284}, "kol", "0.000");
        detail().addLine("Line1", 0, 709, 2622, 709);
        g.footer->height = 600;
        g.footer->addLabel("Label5", {0, 0, 1488, 283}, "Summa")->font.bold = true;
        TextBox* total = g.footer->addTextBox("Field7", {1559, 0, 1134, 283}, "Summa", "0.00");
        // Adds up the computed Summa over the rows of the group instead of printing its current
        // value: 9.375 + 1234.5 = 1243.875, shown as 1243,88.
        total->summary = Summary::Group;
        g.footer->addTextBox("user_name", {1559, 283, 1134, 284}, "user_name");
    }
    // Lets the printing test see when the layout is destroyed, after its ownership has been handed
    // over and the test has no pointer left to look through.
    ~Slip() override {
        if (released_) *released_ = true;
    }
    QStringList log;

protected:
    // Summa and user_name are not columns of the query. They have to be added here, before any row
    // is read, because setField fills them later and text boxes are bound to them by name.
    void dataInitialize() override {
        log << "DataInitialize";
        addField("Summa");
        addField("user_name");
    }
    // Runs once per row, after the row has become current, so field() reads that row: 0.75 * 12.5
    // = 9.375 for the first. eof is left alone because the query decides where the rows end.
    void fetchData(bool& eof) override {
        log << "FetchData";
        setField("Summa", field("kol").toDouble() * field("c_rozn").toDouble());
    }
    // Logged like the other events, so its absence from the expected list below shows that
    // ReportRun alone does not raise it.
    void activate() override { log << "Activate"; }

private:
    bool* released_;
};

TEST_F(ReportTest, SlipPlacesTextsFormatsAndFontsAndRunsEventsInOrder) {
    Slip slip;
    // Must come before the header's own handler is set, since logging installs handlers on all
    // sections and would overwrite it.
    logSections(slip, slip.log);
    auto g = slip.groups()[0];
    g.header->onFormat = [&] {
        slip.log << "GroupHeader1_Format";
        slip.control<TextBox>("name_firm").setText("Магазин");
        // Set once, in the header, from the first row. fetchData does not touch user_name, so the
        // value is still there when the footer prints it after the last row.
        slip.setField("user_name", "Кассир " + slip.field("user_number").toString());
    };
    ReportBindConnection(slip, conn);
    Document doc = ReportRun(slip);

    // The first FetchData comes before any section is formatted, which is what lets the headers
    // use the first record. The second follows the first detail, and there is no third call for
    // the end of the data. Sections with no height or controls still raise both of their events.
    const QStringList expected{"DataInitialize", "FetchData", "ReportHeader_Format", "ReportHeader_BeforePrint",
                               "PageHeader_Format", "PageHeader_BeforePrint", "GroupHeader1_Format", "GroupHeader1_BeforePrint", "Detail_Format",
                               "Detail_BeforePrint", "FetchData", "Detail_Format", "Detail_BeforePrint",
                               "GroupFooter1_Format", "GroupFooter1_BeforePrint", "ReportFooter_Format",
                               "ReportFooter_BeforePrint", "PageFooter_Format", "PageFooter_BeforePrint"};
    EXPECT_EQ(slip.log.join(' ').toStdString(), expected.join(' ').toStdString());

    ASSERT_EQ(doc.pages.size(), 1);
    EXPECT_TRUE(doc.continuous);
    // 600 for the group header, 750 for each of the two rows and 600 for the footer, 2700 in all.
    // The report and page sections were given no height and add nothing.
    EXPECT_EQ(doc.pageSize, QSize(2700, 600 + 2 * 750 + 600));
    EXPECT_EQ(doc.texts("name_firm"), QStringList{"Магазин"});
    EXPECT_EQ(doc.texts("Field3"), QStringList{"42"});
    EXPECT_EQ(doc.texts("Field1"), QStringList({"Хлеб", "Соль"}));
    EXPECT_EQ(doc.texts("Field6"), QStringList({"9,38", "1234,50"}));
    EXPECT_EQ(doc.texts("Field4"), QStringList({"0,750", "1,000"}));
    EXPECT_EQ(doc.texts("Field7"), QStringList{"1243,88"});
    EXPECT_EQ(doc.texts("user_name"), QStringList{"Кассир 7"});
    EXPECT_EQ(doc.texts("Label5"), QStringList{"Summa"});

    const Item* firm = doc.item("name_firm");
    EXPECT_EQ(firm->rect, QRect(0, 0, 2693, 283));
    EXPECT_EQ(firm->font.name, "Arial");
    EXPECT_EQ(firm->font.size, 9);
    EXPECT_FALSE(firm->font.bold);
    EXPECT_EQ(firm->section, "GroupHeader1");
    // The second row starts below the header and the first row, at 600 + 750 = 1350. Its line, 709
    // down in the section, therefore lies at 2059, and the group footer begins at 2100.
    EXPECT_EQ(doc.item("Field1", 1)->rect, QRect(0, 600 + 750, 1630, 425));
    EXPECT_EQ(doc.item("Field6")->alignment, Qt::AlignRight);
    EXPECT_EQ(doc.item("Field4")->font.size, 10);  // the base font
    EXPECT_TRUE(doc.item("Label5")->font.bold);
    const Item* line = doc.item("Line1", 1);
    EXPECT_EQ(line->kind, ItemKind::Line);
    EXPECT_EQ(line->line, QLine(0, 600 + 750 + 709, 2622, 600 + 750 + 709));
    EXPECT_EQ(doc.item("Field7")->rect.topLeft(), QPoint(1559, 600 + 1500));
}

// Two nested groups: the point and, inside it, the desk.
class Desks : public Report {
public:
    Desks() : Report("Desks") {
        sql = "select * from docs order by id";
        reportHeader().height = 300;
        reportHeader().addTextBox("title", {0, 0, 1000, 300}, "kind");
        // Groups nest in the order they are added, so the desk lies inside the point. A break is a
        // change of the field between neighbouring records; the query must therefore deliver equal
        // values next to each other, as the order by id does with this data.
        auto point = addGroup("GroupHeader1", "GroupFooter1", "point1_number");
        auto desk = addGroup("GroupHeader2", "GroupFooter2", "fiscal_document");
        desk.header->height = 300;
        desk.header->addTextBox("firstKind", {0, 0, 1000, 300}, "kind");
        desk.header->addTextBox("deskName", {1000, 0, 1000, 300}, "DeskName");
        detail().height = 300;
        detail().addTextBox("sum", {0, 0, 1000, 300}, "sum_rozn", "0.00");
        desk.footer->height = 300;
        desk.footer->addTextBox("lastKind", {0, 0, 1000, 300}, "kind");
        desk.footer->addTextBox("footDesk", {1000, 0, 1000, 300}, "DeskName");
        desk.footer->addTextBox("lastSigned", {2000, 0, 1000, 300}, "Signed");
        TextBox* deskTotal = desk.footer->addTextBox("deskTotal", {3000, 0, 1000, 300}, "sum_rozn", "0.00");
        deskTotal->summary = Summary::Group;
        point.footer->height = 300;
        TextBox* pointTotal = point.footer->addTextBox("pointTotal", {0, 0, 1000, 300}, "sum_rozn", "0.00");
        pointTotal->summary = Summary::Group;
        reportFooter().height = 300;
        TextBox* all = reportFooter().addTextBox("all", {0, 0, 1000, 300}, "sum_rozn", "0.00");
        all->summary = Summary::Report;
        // A running sum over the point, shown per detail line.
        TextBox* running = detail().addTextBox("running", {1000, 0, 1000, 300}, "sum_rozn", "0.00");
        // A summary in the detail section prints the sum so far. Naming the outer group keeps it
        // counting across a change of desk: 10, 15, then 16 for the point's second desk, and it
        // starts over at 2 for the next point.
        running->summary = Summary::Group;
        running->summaryGroup = "GroupHeader1";
    }

protected:
    void dataInitialize() override {
        addField("DeskName");
        addField("Signed");
    }
    // The end of a group shows only once the next record has been read, and by then this has
    // already run for that record. The footer still has to print the computed value of its own
    // last row: -5 for "b", not the -1 of "c".
    void fetchData(bool&) override { setField("Signed", -field("sum_rozn").toDouble()); }
};

TEST_F(ReportTest, GroupsBreakOnTheirFieldAndFootersSeeTheirGroup) {
    Desks r;
    QStringList log;
    logSections(r, log);
    r.section("GroupHeader2").onFormat = [&] {
        log << "GroupHeader2_Format";
        // Takes the kind of the desk's first record and is not recalculated per row, so the footer
        // prints "desk a" although the last record it sees is "b".
        r.setField("DeskName", "desk " + r.field("kind").toString());
    };
    ReportBindConnection(r, conn);
    Document doc = ReportRun(r);

    QStringList formats = log.filter("_Format");
    formats.removeAll("PageHeader_Format");
    formats.removeAll("PageFooter_Format");
    formats.removeAll("ReportHeader_Format");
    formats.replaceInStrings("_Format", "");
    // Records a and b share point 1 and desk 1. Record c changes the desk alone, so one footer and
    // one header print between them. Record d changes the point, which closes the desk first and
    // then the point, and opens both again in the reverse order.
    EXPECT_EQ(formats.join(' ').toStdString(),
              "GroupHeader1 GroupHeader2 Detail Detail GroupFooter2 GroupHeader2 Detail GroupFooter2 GroupFooter1 "
              "GroupHeader1 GroupHeader2 Detail GroupFooter2 GroupFooter1 ReportFooter");

    EXPECT_EQ(doc.texts("firstKind"), QStringList({"a", "c", "d"}));
    EXPECT_EQ(doc.texts("lastKind"), QStringList({"b", "c", "d"}));  // not the next group's first record
    EXPECT_EQ(doc.texts("footDesk"), QStringList({"desk a", "desk c", "desk d"}));
    EXPECT_EQ(doc.texts("lastSigned"), QStringList({"-5", "-1", "-2"}));
    EXPECT_EQ(doc.texts("deskTotal"), QStringList({"15,00", "1,00", "2,00"}));
    // Desk totals are 10 + 5 = 15, then 1 and 2. The point totals join the desks, 15 + 1 = 16 and
    // 2, and the report total is 18.
    EXPECT_EQ(doc.texts("pointTotal"), QStringList({"16,00", "2,00"}));
    EXPECT_EQ(doc.texts("running"), QStringList({"10,00", "15,00", "16,00", "2,00"}));
    EXPECT_EQ(doc.texts("all"), QStringList{"18,00"});
    EXPECT_EQ(doc.texts("title"), QStringList{"a"});  // the report header sees the first record
    // The default A4 sheet and its margins of an inch.
    EXPECT_EQ(doc.pageSize, QSize(11906, 16838));
    // One inch of margin is 1440 twips, and the report header takes 300 more. The point's own
    // header has no height, so the desk header follows directly at 1740.
    EXPECT_EQ(doc.item("firstKind")->rect.topLeft(), QPoint(1440, 1440 + 300));
}

TEST_F(ReportTest, LeftMarginShiftsEverythingAcross) {
    Slip slip;
    ReportBindConnection(slip, conn);
    ReportSetLeftMargin(slip, 0);
    Document plain = ReportRun(slip);
    // The margin is a float while positions are whole twips: 500.4 moves everything by 500. The
    // same layout runs twice, and the items are compared by index, so the size check just below
    // has to stop the test if the counts differ.
    ReportSetLeftMargin(slip, 500.4f);
    Document shifted = ReportRun(slip);
    ASSERT_EQ(plain.pages[0].items.size(), shifted.pages[0].items.size());
    for (int i = 0; i < plain.pages[0].items.size(); ++i) {
        const Item& a = plain.pages[0].items[i];
        const Item& b = shifted.pages[0].items[i];
        EXPECT_EQ(b.rect, a.rect.translated(500, 0)) << a.name.toStdString();
        // A line keeps its end points apart from its rectangle, so both have to move.
        if (a.kind == ItemKind::Line) {
            EXPECT_EQ(b.line, a.line.translated(500, 0));
        }
    }
    EXPECT_EQ(shifted.pageSize, plain.pageSize);  // the paper stays; the content moves
}

TEST_F(ReportTest, FormatEventsChangeHeightsVisibilityAndControlsWalked) {
    Report r("Keys");
    r.sql = "select * from docs order by id";
    r.reportHeader().height = 1000;
    r.reportHeader().addLabel("KeyQ", {0, 0, 1134, 425}, "Q")->font.bold = true;
    r.reportHeader().addLabel("NameQ", {0, 425, 1134, 500}, "Q");
    r.reportHeader().addLabel("Hidden", {0, 0, 100, 100}, "x")->visible = false;
    r.detail().height = 200;
    r.detail().addTextBox("kind", {0, 0, 1000, 100}, "kind");
    r.detail().addTextBox("sum", {1000, 0, 1000, 100}, "sum_rozn");
    // Before-print runs after the layout's design is fixed but before its items are placed, so a
    // caption changed here reaches the page. The handler tells the two captions apart by their
    // bold font: "KeyQ" is bold and stays as it is.
    r.reportHeader().onBeforePrint = [&] {
        for (const auto& c : r.reportHeader().controls())
            if (Label* l = c->as<Label>(); l && !l->font.bold) l->caption = "\r\nХлеб";
    };
    // Both properties are assigned on each record, not just in the special case, so what was set
    // for "b" or "a" can't carry over to the rows after it.
    r.detail().onFormat = [&] {
        r.detail().visible = r.field("kind").toString() != "b";
        r.detail().height = r.field("kind").toString() == "a" ? 400 : 200;
    };
    // The box takes the height that the format event has just chosen, so the printed rectangles
    // are 400 high for "a" and 200 for "c" and "d". In the format event itself this would depend
    // on the order of the assignments.
    r.detail().onBeforePrint = [&] {
        for (const auto& c : r.detail().controls())
            if (c->kind() == ControlKind::TextBox) c->height = r.detail().height;
    };
    ReportBindConnection(r, conn);
    Document doc = ReportRun(r);

    EXPECT_EQ(doc.texts("KeyQ"), QStringList{"Q"});
    EXPECT_EQ(doc.texts("NameQ"), QStringList{"\r\nХлеб"});
    EXPECT_EQ(doc.item("Hidden"), nullptr);
    EXPECT_EQ(doc.texts("kind"), QStringList({"a", "c", "d"}));  // "b" hidden
    EXPECT_EQ(doc.texts("sum"), QStringList({"10", "1", "2"}));   // no format: the general form
    // A hidden section takes up no room: "c" follows "a" directly at 400 below this top, and "d"
    // comes 200 after that, at 600.
    const int top = 1440 + 1000;
    EXPECT_EQ(doc.item("kind", 0)->rect, QRect(1440, top, 1000, 400));
    EXPECT_EQ(doc.item("kind", 1)->rect, QRect(1440, top + 400, 1000, 200));
    EXPECT_EQ(doc.item("kind", 2)->rect.top(), top + 600);
}

// A list of numbers under a title (the report header) and a page header
// of the given heights, with a page footer.
void listLayout(Report& r, const char* sql, int titleHeight, int headHeight) {
    // With a headHeight of 0 the page header gets no label at all, so its items can't turn up in
    // the document. The page footer is always 300 high, which the page arithmetic of the callers
    // relies on.
    r.sql = sql;
    r.reportHeader().height = titleHeight;
    r.reportHeader().addLabel("title", {0, 0, 5000, 500}, "Перечень");
    r.pageHeader().height = headHeight;
    if (headHeight > 0) r.pageHeader().addLabel("head", {0, 0, 5000, headHeight}, "Клавиша");
    r.pageFooter().height = 300;
    r.pageFooter().addLabel("foot", {0, 0, 5000, 300}, "-");
    r.detail().height = 400;
    r.detail().addTextBox("n", {0, 0, 1000, 400}, "n");
}

TEST_F(ReportTest, LongReportsBreakIntoPagesWithHeadersAndFooters) {
    Report r("List");
    listLayout(r, "select * from nums order by n", 500, 300);
    ReportBindConnection(r, conn);
    Document doc = ReportRun(r);

    // The footer's top is 16838 - 1440 - 300 = 15098. The first page loses 1440 + 300 + 500 = 2240
    // at the top, which leaves 12858, and the integer division gives 32 whole rows. The other 28
    // go to the second page, which has no title and room for 33.
    const int footTop = 16838 - 1440 - 300;
    const int firstPageRows = (footTop - (1440 + 300 + 500)) / 400;
    ASSERT_EQ(doc.pages.size(), 2);
    EXPECT_EQ(doc.texts("title").size(), 1);
    EXPECT_EQ(doc.item("title")->rect.top(), 1440);  // above the first page header
    ASSERT_EQ(doc.items("head").size(), 2);
    ASSERT_EQ(doc.items("foot").size(), 2);
    for (int p = 0; p < 2; ++p) {
        int details = 0;
        for (const Item& it : doc.pages[p].items) {
            if (it.name == "head") {
                // The report header prints once, above the first page header, and pushes it down
                // by its 500. On the second page the header starts right at the margin.
                EXPECT_EQ(it.rect.top(), p == 0 ? 1440 + 500 : 1440);
            }
            if (it.name == "foot") {
                EXPECT_EQ(it.rect.top(), footTop);
            }
            if (it.name == "n") {
                ++details;
                // QRect::bottom() is top + height - 1, so one is added to get the true lower edge.
                // A row may touch the footer but not overlap it.
                EXPECT_LE(it.rect.bottom() + 1, footTop);
            }
        }
        EXPECT_EQ(details, p == 0 ? firstPageRows : 60 - firstPageRows);
    }
    EXPECT_EQ(doc.texts("n").last(), "60");
}

TEST_F(ReportTest, ReportHeaderTallerThanTheRestOfTheFirstPageStartsOnIt) {
    Report r("Tall");
    // The page holds 16838 - 2 * 1440 - 300 below its top margin.
    listLayout(r, "select * from nums where n <= 3 order by n", 15000, 0);
    ReportBindConnection(r, conn);
    Document doc = ReportRun(r);

    ASSERT_EQ(doc.pages.size(), 2);
    // Document::texts joins the pages together; this looks at a single page, to tell on which side
    // of the break an item fell.
    const auto onPage = [&](int p, const QString& name) {
        QStringList found;
        for (const Item& it : doc.pages[p].items)
            if (it.name == name) found << it.text;
        return found;
    };
    EXPECT_EQ(onPage(0, "title"), QStringList{"Перечень"});
    EXPECT_EQ(doc.item("title")->rect.top(), 1440);
    EXPECT_EQ(onPage(0, "n"), QStringList());  // no room left after the header
    EXPECT_EQ(onPage(1, "n"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(doc.items("foot").size(), 2);
}

// Detail rows whose name box may grow: a price beside it, a note and a rule below.
class Rows : public Report {
public:
    explicit Rows(QStringList names) : Report("Rows"), names_(std::move(names)) {
        continuous = true;
        paperSize = QSize(4000, 0);
        margins = {0, 0, 0, 0};
        detail().height = 600;
        detail().addTextBox("name", {0, 0, 1500, 200}, "name")->font.size = 8;
        detail().addTextBox("price", {1600, 0, 800, 200}, "price");
        detail().addLabel("note", {0, 250, 1500, 200}, "примечание");
        detail().addLine("rule", 0, 500, 2400, 500);
        // Keeps the section height at the moment of the event, which shows that growth has been
        // worked out by the time before-print runs.
        detail().onBeforePrint = [this] { heights << detail().height; };
        reportFooter().height = 300;
        reportFooter().addLabel("end", {0, 0, 1000, 300}, "конец");
    }
    QList<int> heights;  // of the detail, as its before-print event sees it

protected:
    void dataInitialize() override {
        addField("name");
        addField("price");
    }
    // With no query behind the layout, eof decides: returning without touching it ends the data,
    // and each row supplied has to set it to false. n_ is not reset, so an object of this class
    // gives its rows for one run only.
    void fetchData(bool& eof) override {
        if (n_ == names_.size()) return;
        setField("name", names_[n_++]);
        setField("price", 1);
        eof = false;
    }

private:
    QStringList names_;
    int n_ = 0;
};

TEST_F(ReportTest, GrowingBoxesAndSectionsHoldTheirTextAndPushWhatFollows) {
    const QString longName = "Очень длинное название товара, которое не помещается в одну строку";
    // Growing the box and pushing what lies below are separate outcomes. In a section that can't
    // grow, the box may stretch from 200 to the section's 600 over the note, and nothing moves. In
    // the last case both may grow, but the text fits and the heights stay as designed.
    struct {
        const char* what;
        bool sectionGrows, boxGrows;
        QString name;
        bool grows, pushes;
    } cases[] = {
        {"both grow", true, true, longName, true, true},
        {"a fixed section lends its free room", false, true, longName, true, false},
        {"a fixed box stays", true, false, longName, false, false},
        {"a short text needs no more", true, true, "Хлеб", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rows r({c.name, "Хлеб"});
        r.detail().canGrow = c.sectionGrows;
        r.control<TextBox>("name").canGrow = c.boxGrows;
        const Document doc = ReportRun(r);
        const Item* name = doc.item("name");
        const int growth = name->rect.height() - 200;
        EXPECT_EQ(growth > 0, c.grows);
        if (!c.sectionGrows) {
            EXPECT_EQ(name->rect.height(), 600);  // down to the section's bottom, no further
        }
        const int push = c.pushes ? growth : 0;
        // The price stands beside the box and keeps its place and height; the note and the rule
        // start below the box's designed bottom and move down by the full growth.
        EXPECT_EQ(doc.item("price")->rect, QRect(1600, 0, 800, 200));
        EXPECT_EQ(doc.item("note")->rect, QRect(0, 250 + push, 1500, 200));
        EXPECT_EQ(doc.item("rule")->line, QLine(0, 500 + push, 2400, 500 + push));
        EXPECT_EQ(r.heights, QList<int>({600 + push, 600}));
        // The next row starts from the design again.
        EXPECT_EQ(doc.item("name", 1)->rect, QRect(0, 600 + push, 1500, 200));
        EXPECT_EQ(doc.item("end")->rect.top(), 1200 + push);
        // Two rows of 600 and the report footer of 300, plus the growth of the first row. The
        // growth belongs to the printed row alone, so after the run the layout has its design
        // heights of 600 and 200 again.
        EXPECT_EQ(doc.pageSize.height(), 1500 + push);
        EXPECT_EQ(r.detail().height, 600);
        EXPECT_EQ(r.control("name").height, 200);

        if (c.what == std::string("both grow")) {
            // Wrapped within the box's width, every word printed inside it.
            const QString pdf = dir.filePath("rows.pdf");
            writePdf(doc, pdf);
            // Layout units are twips, 20 to the point, and PDF words are measured in points: the
            // box is 1500 / 20 = 75 points wide. With no margins and the box at the section's
            // corner, it starts at the page's origin.
            const QRectF box(0, 0, 1500 / 20.0, name->rect.height() / 20.0);
            QStringList inside;
            QSet<int> rows;
            for (const testsupport::PdfWord& w : testsupport::pdfWords(pdf))
                if (box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box)) {
                    inside << w.text;
                    // Words on one line share a rounded top, so the size of the set is the number
                    // of lines the text was wrapped into.
                    rows << qRound(w.box.top());
                }
            EXPECT_EQ(inside.join(' '), longName);
            EXPECT_GE(rows.size(), 3);
        }
    }
}

TEST_F(ReportTest, BarcodesAreEncodedByStyleAndPlaced) {
    struct Strip : Report {
        Strip() : Report("Strip") {
            sql = "select * from keys order by id";
            margins = {100, 0, 0, 0};
            detail().height = 1560;
            detail().addBarcode("picture", {1276, 142, 2693, 850}, "Barcode");
        }
        void fetchData(bool&) override {
            // The style is chosen per record, before its detail is laid out. Anything shorter than
            // 13 characters becomes EAN-8, including "12345", which that symbology can't encode,
            // so its item is placed with an empty barcode.
            control<Barcode>("picture").style =
                field("Barcode").toString().size() < 13 ? BarcodeStyle::Ean8 : BarcodeStyle::Ean13;
        }
    } r;
    ReportBindConnection(r, conn);
    Document doc = ReportRun(r);
    const auto codes = doc.items("picture");
    ASSERT_EQ(codes.size(), 3);
    EXPECT_EQ(codes[0]->kind, ItemKind::Barcode);
    EXPECT_EQ(codes[0]->rect, QRect(100 + 1276, 142, 2693, 850));
    EXPECT_EQ(codes[0]->text, "4006381333931");
    EXPECT_EQ(codes[0]->barcodeStyle, BarcodeStyle::Ean13);
    EXPECT_FALSE(codes[0]->barcode.isEmpty());
    EXPECT_EQ(codes[1]->barcodeStyle, BarcodeStyle::Ean8);
    EXPECT_FALSE(codes[1]->barcode.isEmpty());
    EXPECT_LT(codes[1]->barcode.width, codes[0]->barcode.width);  // fewer modules
    EXPECT_EQ(codes[1]->rect.top(), 1560 + 142);
    EXPECT_TRUE(codes[2]->barcode.isEmpty());  // five digits fit neither symbology

    // Data with a wrong check digit or letters is not drawn as bars.
    EXPECT_TRUE(encodeBarcode(BarcodeStyle::Ean13, "4006381333932").isEmpty());
    EXPECT_TRUE(encodeBarcode(BarcodeStyle::Ean8, "9638507A").isEmpty());
    // Seven digits are taken as data without a check digit. Weighted 3 and 1 in turn they give 86,
    // so 4 is added, which makes the same 96385074 as in the keys table.
    EXPECT_FALSE(encodeBarcode(BarcodeStyle::Ean8, "9638507").isEmpty());  // check digit added
}

TEST_F(ReportTest, DataSources) {
    // A handed recordset is read from its first row; the caller's cursor stays.
    Recordset rs;
    rs.open("select * from lines order by id", conn);
    // Puts the cursor on the last row first. A report that read on from there would miss the first
    // row, and one that moved the caller's cursor would fail the check after the run.
    rs.moveLast();
    Slip slip;
    ReportBindConnection(slip, conn);
    ReportSetRecordset(slip, rs);
    EXPECT_EQ(ReportRun(slip).texts("Field1"), QStringList({"Хлеб", "Соль"}));
    EXPECT_EQ(rs.value("tovar_name").toString(), "Соль");

    // A new query replaces the design one and a handed recordset.
    ReportSetSql(slip, "select * from lines where id = 2");
    EXPECT_EQ(ReportRun(slip).texts("Field1"), QStringList{"Соль"});

    // A layout fed by its own events, with no source.
    struct Unbound : Report {
        int n = 0;
        Unbound() {
            detail().height = 100;
            detail().addTextBox("n", {0, 0, 500, 100}, "n");
        }
        void dataInitialize() override { addField("n"); }
        // Ends by the same rule as Rows: leaving eof alone at the fourth call stops the run after
        // three rows.
        void fetchData(bool& eof) override {
            if (n == 3) return;
            setField("n", ++n);
            eof = false;
        }
    } unbound;
    EXPECT_EQ(ReportRun(unbound).texts("n"), QStringList({"1", "2", "3"}));

    // An empty source prints no groups and no details.
    ReportSetSql(slip, "select * from lines where id = 0");
    Document empty = ReportRun(slip);
    EXPECT_TRUE(empty.items("Field7").isEmpty());
    // The document still has a page even though no group or detail was printed, so callers can
    // rely on the first page being there.
    EXPECT_EQ(empty.pages.size(), 1);
}

TEST_F(ReportTest, FailuresGoToTheCaller) {
    struct Case {
        const char* what;
        std::function<void(Slip&)> setUp;
        long number;
    };
    const std::vector<Case> cases{
        {"a query with no connection bound", [](Slip&) {}, platform::errnum::OBJECT_CLOSED},
        {"a bad query", [&](Slip& s) {
             ReportBindConnection(s, conn);
             ReportSetSql(s, "select * from nowhere");
         },
         platform::errnum::DB_E_NOTABLE},
        {"a text box bound to a missing field",
         [&](Slip& s) {
             ReportBindConnection(s, conn);
             s.control<TextBox>("Field3").dataField = "nakl_number_master";
         },
         platform::errnum::ITEM_NOT_FOUND},
    };
    for (const Case& c : cases) {
        Slip slip;
        c.setUp(slip);
        try {
            ReportRun(slip);
            ADD_FAILURE() << c.what;
        } catch (const Error& e) {
            // Checks the number and not just the type, since callers tell the failures apart by
            // it. The two names looked up after the loop fail at once, with no run needed.
            EXPECT_EQ(e.number(), c.number) << c.what << ": " << e.what();
        }
    }
    Slip slip;
    EXPECT_THROW(slip.control<Label>("Field3"), Error);  // a text box, not a label
    EXPECT_THROW(slip.field("nothing"), Error);
}

TEST_F(ReportTest, PdfIsWrittenAndAnUnwritablePathFails) {
    Slip slip;
    ReportBindConnection(slip, conn);
    const QString path = dir.filePath("slip.pdf");
    ReportToPdf(slip, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    EXPECT_GT(f.size(), 1000);
    EXPECT_THROW(ReportToPdf(slip, dir.filePath("no/such/folder/slip.pdf")), Error);

    // A sheet wider than high is A4 turned sideways, not a narrow roll or a portrait sheet.
    Report sideways("Keys");
    // In points this is 841.9 by 595.3, and the page box in the file is expected in whole points,
    // 842 by 595. The report has no query, so its header is all the content there is.
    sideways.paperSize = QSize(16838, 11906);
    sideways.reportHeader().height = 10410;
    sideways.reportHeader().addLabel("Key", {14315, 142, 1134, 425}, "]")->font.bold = true;
    const QString wide = dir.filePath("keys.pdf");
    ReportToPdf(sideways, wide);
    QFile w(wide);
    ASSERT_TRUE(w.open(QIODevice::ReadOnly));
    EXPECT_TRUE(w.readAll().contains("/MediaBox [0 0 842.000000 595.000000]"));
}

TEST_F(ReportTest, PrintingReadsTheDataBeforeItReturnsAndReleasesTheLayout) {
    // Through a sink, as the posting's tests will.
    QList<Document> printed;
    // The sink takes the finished document in place of a printer and refers to a local list. It
    // has to be taken out again before the list goes, and the second half of the test needs
    // printing without it.
    setPrintSink([&](const Document& d) { printed.append(d); });
    bool released = false;
    auto slip = std::make_unique<Slip>(&released);
    ReportBindConnection(*slip, conn);
    // Ownership passes to the call, so slip is empty afterwards and the layout is destroyed by the
    // time the flag is checked.
    ReportPrint(std::move(slip));
    setPrintSink({});
    EXPECT_TRUE(released);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].texts("Field7"), QStringList{"1243,88"});
    conn.execute("delete from lines");  // the caller may empty the tables at once
    EXPECT_EQ(printed[0].texts("Field1").size(), 2);

    // Without a printer installed (none in a logic program) the print fails before reading.
    released = false;
    slip = std::make_unique<Slip>(&released);
    ReportBindConnection(*slip, conn);
    try {
        ReportPrint(std::move(slip));
        ADD_FAILURE() << "printed without a printer";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errnum::PRINTER_ERROR);
        EXPECT_EQ(e.description(), "Принтер по умолчанию не установлен.");
    }
    // The layout is released on the failing path too, so a caller has nothing to clean up after
    // the exception.
    EXPECT_TRUE(released);
}

TEST_F(ReportTest, ValuesPrintInTheSystemForms) {
    struct Case {
        QVariant value;
        const char* format;
        const char* text;
    };
    // Grouping appears only when the format asks for it with #,##0. An empty format gives the
    // general form: 0.1 + 0.2 prints as 0,3 without its binary tail, a time drops its seconds, and
    // a date with a midnight time prints as a date alone. In a date format the slash stands for
    // the date separator, and mm means the month after dd but minutes after h. A null value prints
    // as nothing, even under a number format.
    const std::vector<Case> cases{
        {9.375, "0.00", "9,38"},
        {1234.5, "#,##0.00", "1\u00a0234,50"},
        {1234.5, "0.00", "1234,50"},
        {0.75, "0.000", "0,750"},
        {0.1 + 0.2, "", "0,3"},
        {7, "", "7"},
        {QString("12.5"), "0.00", "12,50"},  // a number kept as text
        {QString("Хлеб"), "0.00", "Хлеб"},
        {QDate(2026, 3, 9), "", "09.03.2026"},
        {QTime(8, 5, 9), "", "8:05"},
        {QDateTime(QDate(2026, 3, 9), QTime(8, 5)), "dd/mm/yyyy h:mm", "09.03.2026 8:05"},
        {QDateTime(QDate(2026, 3, 9), QTime(0, 0)), "", "09.03.2026"},
        {QVariant(), "0.00", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, c.format).toStdString(), std::string(c.text))
            << c.value.toString().toStdString() << " " << c.format;
}

}  // namespace
