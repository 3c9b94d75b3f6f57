#pragma once
// Our banded report engine: a layout of sections holding labels, text boxes,
// lines and barcodes placed in twips, fed by a query or a ready recordset.
// A layout is a subclass of Report that declares its sections in its
// constructor and overrides the events it handles.
#include "platform/db/recordset.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/report/document.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class QPainter;
class QWidget;

namespace platform::db {
class Connection;
}

namespace platform::report {

class Report;
class Section;

namespace errnum {
constexpr long PRINTER_ERROR = 482;
}

enum class ControlKind { Label, TextBox, Line, Barcode };

class Control {
public:
    virtual ~Control() = default;
    ControlKind kind() const { return kind_; }
    Section& section() const { return *section_; }
    template <class T>
    T* as() { return kind_ == T::Kind ? static_cast<T*>(this) : nullptr; }

    QString name;
    int left = 0, top = 0, width = 0, height = 0;  // twips within the section
    bool visible = true;
    Font font;  // the layout's base font unless changed
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wordWrap = true;

protected:
    Control(ControlKind k, Section* s) : kind_(k), section_(s) {}

private:
    ControlKind kind_;
    Section* section_;
};

class Label : public Control {
public:
    static constexpr ControlKind Kind = ControlKind::Label;
    explicit Label(Section* s) : Control(Kind, s) {}
    QString caption;
};

// The sum of the text box's data field over a group or the whole report.
enum class Summary { None, Group, Report };

class TextBox : public Control {
public:
    static constexpr ControlKind Kind = ControlKind::TextBox;
    explicit TextBox(Section* s) : Control(Kind, s) {}

    QString dataField;     // empty: the text is set by the layout
    QString outputFormat;  // "0.00", "#,##0.00", "dd/mm/yyyy h:mm"...
    Summary summary = Summary::None;
    QString summaryGroup;  // the group header's name; empty: the box's own group

    // A bound box gets its value (and the text from it) before its section's
    // format event; setText overrides what prints.
    QVariant value() const { return value_; }
    void setValue(const QVariant& v);
    QString text() const { return text_; }
    void setText(const QString& t) { text_ = t; }

private:
    QVariant value_;
    QString text_;
};

class Line : public Control {
public:
    static constexpr ControlKind Kind = ControlKind::Line;
    explicit Line(Section* s) : Control(Kind, s) {}
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // end points in twips within the section
    int lineWeight = 15;                 // twips
};

class Barcode : public Control {
public:
    static constexpr ControlKind Kind = ControlKind::Barcode;
    explicit Barcode(Section* s) : Control(Kind, s) {}
    QString dataField;  // empty: caption is the data
    QString caption;
    BarcodeStyle style = BarcodeStyle::Ean13;
    bool showText = true;
};

enum class SectionKind { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, ReportFooter };

class Section {
public:
    Section(Report& report, SectionKind kind, const QString& name);
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    Report& report() const { return report_; }
    SectionKind kind() const { return kind_; }

    QString name;
    int height = 0;  // twips
    bool visible = true;
    QString breakField;  // group header: a new group starts when this field's value changes

    // Events: format before the section is laid out, beforePrint before it is placed.
    std::function<void()> onFormat;
    std::function<void()> onBeforePrint;

    Label* addLabel(const QString& name, const QRect& twips, const QString& caption = {});
    TextBox* addTextBox(const QString& name, const QRect& twips, const QString& dataField = {},
                        const QString& outputFormat = {});
    Line* addLine(const QString& name, int x1, int y1, int x2, int y2);
    Barcode* addBarcode(const QString& name, const QRect& twips, const QString& dataField = {},
                        BarcodeStyle style = BarcodeStyle::Ean13);

    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    Control* findControl(const QString& name) const;

private:
    template <class T>
    T* add(const QString& name, const QRect& twips);

    Report& report_;
    SectionKind kind_;
    std::vector<std::unique_ptr<Control>> controls_;
};

struct Margins {
    int left = 1440, top = 1440, right = 1440, bottom = 1440;  // twips; right is the layout's to keep
};

class Report {
public:
    explicit Report(const QString& name = {});
    virtual ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString name;  // window title and print job name

    // Paper in twips; a continuous layout (a receipt roll) is one page as
    // long as its content, of the paper's width.
    QSize paperSize{11906, 16838};  // A4
    bool continuous = false;
    Margins margins;
    Font baseFont;  // given to each control as it is added

    // Sections. The fixed ones exist from the start (height 0, so an unused
    // one prints nothing); groups are added outermost first.
    Section& reportHeader() { return *reportHeader_; }
    Section& pageHeader() { return *pageHeader_; }
    Section& detail() { return *detail_; }
    Section& pageFooter() { return *pageFooter_; }
    Section& reportFooter() { return *reportFooter_; }
    struct Group {
        Section* header;
        Section* footer;
    };
    // A group breaking on breakField (empty: one group over all records).
    Group addGroup(const QString& headerName, const QString& footerName, const QString& breakField = {});
    const std::vector<Group>& groups() const { return groups_; }
    // Every section, top to bottom as designed.
    std::vector<Section*> sections() const;
    // Throws platform::Error when no section has that name.
    Section& section(const QString& name) const;

    // A control of any section by name; throws when missing or of another kind.
    template <class T = Control>
    T& control(const QString& name) const;

    // Data source: the query run on the bound connection, or a ready
    // recordset, which wins when both are set. Neither: no records (an
    // unbound layout feeds records from fetchData).
    QString sql;
    db::Connection* connection = nullptr;
    std::optional<db::Recordset> recordset;

    // Fields: the source's columns, plus fields added by name. Names are
    // compared ignoring case. A missing name throws platform::Error.
    void addField(const QString& name);
    bool hasField(const QString& name) const;
    QVariant field(const QString& name) const;
    void setField(const QString& name, const QVariant& value);
    QStringList fieldNames() const;

    // Lays the layout out over all its data. The first record is read before
    // the report header, which prints above the first page header; group
    // footers see the last record of their group.
    Document run();

protected:
    // Events. dataInitialize: once, the source open, before the first record.
    // fetchData: after each record is read, eof false; setting eof ends the
    // data there, without that record. With no source the engine asks with
    // eof true, and the layout clears it for each record it supplies.
    // activate: when a preview of the layout becomes active, before its run.
    virtual void dataInitialize() {}
    virtual void fetchData(bool& eof) {}
    virtual void activate() {}

private:
    friend class Engine;
    friend QWidget* ReportShow(std::unique_ptr<Report> layout);

    struct FieldEntry {
        QString name;
        QVariant value;
        bool computed;
    };
    int fieldIndex(const QString& name) const;
    int requireField(const QString& name) const;
    Control* findControl(const QString& name) const;

    std::unique_ptr<Section> reportHeader_, pageHeader_, detail_, pageFooter_, reportFooter_;
    std::vector<std::unique_ptr<Section>> groupSections_;
    std::vector<Group> groups_;
    std::vector<FieldEntry> fields_;
};

template <class T>
T& Report::control(const QString& name) const {
    Control* c = findControl(name);
    T* t = nullptr;
    if constexpr (std::is_same_v<T, Control>)
        t = c;
    else if (c)
        t = c->as<T>();
    if (!t)
        throw Error(platform::errnum::ITEM_NOT_FOUND,
                    QStringLiteral("Элемент управления '%1' не найден в макете отчета.").arg(name));
    return *t;
}

// Text of a value as a text box prints it: numbers through the number
// format, dates and times through the date format; without a format the
// system's short date and time and its general number form.
QString formatValue(const QVariant& value, const QString& format);

// Encodes data in the style: EAN-8 takes 7 digits (the check digit is added)
// or 8, EAN-13 takes 12 or 13; other data gives an empty shape.
BarcodeShape encodeBarcode(BarcodeStyle style, const QString& data, bool showText = true);

// --- Operations on a layout, as its callers use them ---

// The layout's query runs on this open connection.
void ReportBindConnection(Report& layout, db::Connection& connection);
// Replaces the layout's query.
void ReportSetSql(Report& layout, const QString& sql);
// Hands the layout a ready recordset (read from its first row; the caller's cursor stays).
void ReportSetRecordset(Report& layout, db::Recordset recordset);
void ReportSetLeftMargin(Report& layout, float twips);
// Reads all data and lays it out.
Document ReportRun(Report& layout);
// Prints at once on the default printer, no dialog: when it returns the data
// has been read and the document handed to the printer. Throws
// platform::Error when there is no default printer or printing fails.
void ReportPrint(Report& layout);
void ReportPrint(std::unique_ptr<Report> layout);  // and releases the layout
// Prints a document laid out earlier (ReportRun), as ReportPrint does.
void PrintDocument(const Document& doc);
// Writes the document as PDF; throws platform::Error when the file cannot be written.
void ReportToPdf(Report& layout, const QString& path);

// Paints one page on the painter's device, twips scaled by the device's resolution.
void paintPage(QPainter& painter, const Document& doc, int pageIndex);
void writePdf(const Document& doc, const QString& path);

// Tests and tools replace the default printer with a sink that receives
// what would be printed; returns the previous sink. An empty one restores
// the printer.
PrintSink setPrintSink(PrintSink sink);

}  // namespace platform::report
