#include "platform/report/report.h"

#include "platform/db/connection.h"

#include <QFont>
#include <QFontMetricsF>
#include <QtMath>
#include <algorithm>

namespace platform::report {

namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

[[noreturn]] void notFound(const QString& name) {
    throw platform::itemNotFound(name);
}

constexpr int TwipsPerPoint = 20;

// The height a growing text box needs for its text, wrapped as painted.
int neededHeight(const TextBox& t) {
    const QString text = printedText(t.text());
    if (text.isEmpty()) return 0;
    const QFontMetricsF metrics(qtFont(t.font));
    const QRectF room(0, 0, t.width, 1e7);
    return qCeil(metrics.boundingRect(room, textFlags(t.alignment, t.wordWrap), text).height());
}

}  // namespace

// --- Text ---

QFont qtFont(const Font& f) {
    QFont q(f.name);
    q.setPixelSize(std::max(1, qRound(f.size * TwipsPerPoint)));
    q.setBold(f.bold);
    q.setItalic(f.italic);
    return q;
}

int textFlags(Qt::Alignment alignment, bool wordWrap) {
    int flags = int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    if (wordWrap) flags |= Qt::TextWordWrap;
    return flags;
}

QString printedText(const QString& text) {
    QString t = text;
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

// --- Document ---

QList<const Item*> Document::items(const QString& controlName) const {
    QList<const Item*> found;
    for (const Page& p : pages)
        for (const Item& it : p.items)
            if (sameName(it.name, controlName)) found.append(&it);
    return found;
}

const Item* Document::item(const QString& controlName, int n) const {
    const auto all = items(controlName);
    return n >= 0 && n < all.size() ? all[n] : nullptr;
}

QStringList Document::texts(const QString& controlName) const {
    QStringList out;
    for (const Item* it : items(controlName)) out.append(it->text);
    return out;
}

// --- Controls and sections ---

void TextBox::setValue(const QVariant& v) {
    value_ = v;
    text_ = formatValue(v, outputFormat);
}

Section::Section(Report& report, SectionKind kind, const QString& name) : name(name), report_(report), kind_(kind) {}

template <class T>
T* Section::add(const QString& name, const QRect& twips) {
    auto c = std::make_unique<T>(this);
    c->name = name;
    c->left = twips.left();
    c->top = twips.top();
    c->width = twips.width();
    c->height = twips.height();
    c->font = report_.baseFont;
    T* raw = c.get();
    controls_.push_back(std::move(c));
    return raw;
}

Label* Section::addLabel(const QString& name, const QRect& twips, const QString& caption) {
    Label* l = add<Label>(name, twips);
    l->caption = caption;
    return l;
}

TextBox* Section::addTextBox(const QString& name, const QRect& twips, const QString& dataField,
                             const QString& outputFormat) {
    TextBox* t = add<TextBox>(name, twips);
    t->dataField = dataField;
    t->outputFormat = outputFormat;
    return t;
}

Line* Section::addLine(const QString& name, int x1, int y1, int x2, int y2) {
    Line* l = add<Line>(name, QRect(QPoint(x1, y1), QPoint(x2, y2)).normalized());
    l->x1 = x1;
    l->y1 = y1;
    l->x2 = x2;
    l->y2 = y2;
    return l;
}

Barcode* Section::addBarcode(const QString& name, const QRect& twips, const QString& dataField, BarcodeStyle style) {
    Barcode* b = add<Barcode>(name, twips);
    b->dataField = dataField;
    b->style = style;
    return b;
}

Control* Section::findControl(const QString& name) const {
    for (const auto& c : controls_)
        if (sameName(c->name, name)) return c.get();
    return nullptr;
}

// --- Report ---

Report::Report(const QString& name)
    : name(name),
      reportHeader_(std::make_unique<Section>(*this, SectionKind::ReportHeader, QStringLiteral("ReportHeader"))),
      pageHeader_(std::make_unique<Section>(*this, SectionKind::PageHeader, QStringLiteral("PageHeader"))),
      detail_(std::make_unique<Section>(*this, SectionKind::Detail, QStringLiteral("Detail"))),
      pageFooter_(std::make_unique<Section>(*this, SectionKind::PageFooter, QStringLiteral("PageFooter"))),
      reportFooter_(std::make_unique<Section>(*this, SectionKind::ReportFooter, QStringLiteral("ReportFooter"))) {}

Report::~Report() = default;

Report::Group Report::addGroup(const QString& headerName, const QString& footerName, const QString& breakField) {
    auto h = std::make_unique<Section>(*this, SectionKind::GroupHeader, headerName);
    auto f = std::make_unique<Section>(*this, SectionKind::GroupFooter, footerName);
    h->breakField = breakField;
    Group g{h.get(), f.get()};
    groupSections_.push_back(std::move(h));
    groupSections_.push_back(std::move(f));
    groups_.push_back(g);
    return g;
}

std::vector<Section*> Report::sections() const {
    std::vector<Section*> out{reportHeader_.get(), pageHeader_.get()};
    for (const Group& g : groups_) out.push_back(g.header);
    out.push_back(detail_.get());
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) out.push_back(it->footer);
    out.push_back(pageFooter_.get());
    out.push_back(reportFooter_.get());
    return out;
}

Section& Report::section(const QString& name) const {
    for (Section* s : sections())
        if (sameName(s->name, name)) return *s;
    notFound(name);
}

Control* Report::findControl(const QString& name) const {
    for (Section* s : sections())
        if (Control* c = s->findControl(name)) return c;
    return nullptr;
}

int Report::fieldIndex(const QString& name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (sameName(fields_[i].name, name)) return int(i);
    return -1;
}

int Report::requireField(const QString& name) const {
    int i = fieldIndex(name);
    if (i < 0) notFound(name);
    return i;
}

void Report::addField(const QString& name) {
    if (fieldIndex(name) < 0) fields_.push_back({name, QVariant(), true});
}

bool Report::hasField(const QString& name) const { return fieldIndex(name) >= 0; }

QVariant Report::field(const QString& name) const { return fields_[requireField(name)].value; }

void Report::setField(const QString& name, const QVariant& value) { fields_[requireField(name)].value = value; }

QStringList Report::fieldNames() const {
    QStringList out;
    for (const FieldEntry& f : fields_) out.append(f.name);
    return out;
}

// --- The run ---

class Engine {
public:
    explicit Engine(Report& r) : r_(r) {}
    Document run();

private:
    void openSource();
    void loadRow();
    bool fetch();  // reads the next record; false at the end of the data
    void setUpSummaries();
    std::vector<QVariant> groupKeys() const;
    std::vector<QVariant> values() const;
    void setValues(const std::vector<QVariant>& v);
    void resetSums(int fromLevel);
    void accumulate();
    void bind(Section& s);
    void grow(Section& s);
    void print(Section& s);
    void place(Section& s);
    void openPage();
    void closePage();
    int bodyBottom() const { return r_.paperSize.height() - r_.margins.bottom - r_.pageFooter().height; }

    Report& r_;
    Document doc_;
    std::optional<db::Recordset> rs_;
    std::vector<std::pair<int, int>> dataColumns_;  // field index, recordset column
    struct Sum {
        TextBox* box;
        int level;  // group index; -1 the whole report
        double total = 0;
    };
    std::vector<Sum> sums_;
    int y_ = 0;
    int bodyTop_ = 0;
};

void Engine::openSource() {
    if (r_.recordset) {
        rs_ = r_.recordset->clone();
        if (!(rs_->bof() && rs_->eof())) rs_->moveFirst();
    } else if (!r_.sql.trimmed().isEmpty()) {
        if (!r_.connection || !r_.connection->isOpen())
            throw Error(platform::errnum::OBJECT_CLOSED,
                        QStringLiteral("Источник данных отчета не подключен к базе данных."));
        rs_.emplace();
        rs_->setCursorLocation(db::Cursor::ClientSide);
        rs_->setCursorType(db::Cursor::Static);
        rs_->open(r_.sql, *r_.connection);
    }
    // Columns of an earlier run give way to this source's; added fields stay.
    std::erase_if(r_.fields_, [](const Report::FieldEntry& f) { return !f.computed; });
    dataColumns_.clear();
    if (!rs_) return;
    const QStringList names = rs_->fieldNames();
    for (int col = 0; col < names.size(); ++col) {
        int i = r_.fieldIndex(names[col]);
        if (i < 0) {
            r_.fields_.push_back({names[col], QVariant(), false});
            i = int(r_.fields_.size()) - 1;
        } else {
            r_.fields_[i].computed = false;
        }
        dataColumns_.push_back({i, col});
    }
}

void Engine::loadRow() {
    for (auto [field, col] : dataColumns_) r_.fields_[field].value = rs_->value(col);
}

void Engine::setUpSummaries() {
    sums_.clear();
    const auto& groups = r_.groups();
    for (Section* s : r_.sections()) {
        int own = -1;
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g].header == s || groups[g].footer == s) own = int(g);
        for (const auto& c : s->controls()) {
            TextBox* t = c->as<TextBox>();
            if (!t || t->summary == Summary::None) continue;
            int level = -1;
            if (t->summary == Summary::Group) {
                if (!t->summaryGroup.isEmpty()) {
                    for (size_t g = 0; g < groups.size(); ++g)
                        if (sameName(groups[g].header->name, t->summaryGroup)) level = int(g);
                    if (level < 0) notFound(t->summaryGroup);
                } else {
                    level = own >= 0 ? own : int(groups.size()) - 1;
                }
            }
            sums_.push_back({t, level});
        }
    }
}

std::vector<QVariant> Engine::groupKeys() const {
    std::vector<QVariant> keys;
    for (const auto& g : r_.groups())
        keys.push_back(g.header->breakField.isEmpty() ? QVariant() : r_.field(g.header->breakField));
    return keys;
}

std::vector<QVariant> Engine::values() const {
    std::vector<QVariant> v;
    for (const auto& f : r_.fields_) v.push_back(f.value);
    return v;
}

void Engine::setValues(const std::vector<QVariant>& v) {
    for (size_t i = 0; i < v.size() && i < r_.fields_.size(); ++i) r_.fields_[i].value = v[i];
}

void Engine::resetSums(int fromLevel) {
    for (Sum& s : sums_)
        if (s.level >= fromLevel) s.total = 0;
}

void Engine::accumulate() {
    for (Sum& s : sums_) {
        QVariant v = r_.field(s.box->dataField);
        if (!v.isNull()) s.total += v.toDouble();
    }
}

void Engine::bind(Section& s) {
    for (const auto& c : s.controls()) {
        if (TextBox* t = c->as<TextBox>()) {
            if (t->summary != Summary::None) {
                for (const Sum& sum : sums_)
                    if (sum.box == t) t->setValue(sum.total);
            } else if (!t->dataField.isEmpty()) {
                t->setValue(r_.field(t->dataField));
            }
        } else if (Barcode* b = c->as<Barcode>()) {
            if (!b->dataField.isEmpty()) b->caption = r_.field(b->dataField).toString();
        }
    }
}

void Engine::place(Section& s) {
    Page& page = doc_.pages.last();
    const int x0 = r_.margins.left;
    for (const auto& c : s.controls()) {
        if (!c->visible) continue;
        Item it;
        it.name = c->name;
        it.section = s.name;
        it.rect = QRect(x0 + c->left, y_ + c->top, c->width, c->height);
        it.font = c->font;
        it.alignment = c->alignment;
        it.wordWrap = c->wordWrap;
        switch (c->kind()) {
        case ControlKind::Label: it.text = static_cast<Label&>(*c).caption; break;
        case ControlKind::TextBox: it.text = static_cast<TextBox&>(*c).text(); break;
        case ControlKind::Line: {
            auto& l = static_cast<Line&>(*c);
            it.kind = ItemKind::Line;
            it.line = QLine(x0 + l.x1, y_ + l.y1, x0 + l.x2, y_ + l.y2);
            it.rect = QRect(it.line.p1(), it.line.p2()).normalized();
            it.lineWeight = l.lineWeight;
            break;
        }
        case ControlKind::Barcode: {
            auto& b = static_cast<Barcode&>(*c);
            it.kind = ItemKind::Barcode;
            it.text = b.caption;
            it.barcodeStyle = b.style;
            it.barcode = encodeBarcode(b.style, b.caption, b.showText);
            break;
        }
        }
        page.items.append(it);
    }
}

namespace {

// A section's geometry as designed (and as its format event left it), put
// back after one printing of it, whatever growth or before-print changed.
class DesignScope {
public:
    explicit DesignScope(Section& s) : s_(s), height_(s.height) {
        for (const auto& c : s.controls()) {
            Saved v{c.get(), c->top, c->height, 0, 0};
            if (Line* l = c->as<Line>()) v.y1 = l->y1, v.y2 = l->y2;
            saved_.push_back(v);
        }
    }
    ~DesignScope() {
        s_.height = height_;
        for (const Saved& v : saved_) {
            v.c->top = v.top;
            v.c->height = v.height;
            if (Line* l = v.c->as<Line>()) l->y1 = v.y1, l->y2 = v.y2;
        }
    }
    DesignScope(const DesignScope&) = delete;
    DesignScope& operator=(const DesignScope&) = delete;

private:
    struct Saved {
        Control* c;
        int top, height, y1, y2;
    };
    Section& s_;
    int height_;
    std::vector<Saved> saved_;
};

}  // namespace

void Engine::grow(Section& s) {
    struct Box {
        Control* c;
        int top, bottom;
        int growth = 0, shift = 0;
    };
    std::vector<Box> boxes;
    for (const auto& c : s.controls())
        if (c->visible) boxes.push_back({c.get(), c->top, c->top + c->height});
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.top < b.top; });
    bool changed = false;
    for (size_t i = 0; i < boxes.size(); ++i) {
        Box& b = boxes[i];
        // Whatever ends above a control pushes it down by its own move and growth.
        if (s.canGrow)
            for (size_t j = 0; j < i; ++j)
                if (boxes[j].bottom <= b.top) b.shift = std::max(b.shift, boxes[j].shift + boxes[j].growth);
        const TextBox* t = b.c->as<TextBox>();
        if (t && t->canGrow) {
            b.growth = std::max(0, neededHeight(*t) - t->height);
            // A fixed section lends a box only its free room below it.
            if (!s.canGrow) b.growth = std::min(b.growth, std::max(0, s.height - b.bottom));
        }
        changed = changed || b.growth > 0 || b.shift > 0;
    }
    if (!changed) return;
    // The section keeps the room below its lowest control, and holds all.
    int designBottom = 0, bottom = 0, held = 0;
    for (const Box& b : boxes) {
        b.c->top += b.shift;
        b.c->height += b.growth;
        if (Line* l = b.c->as<Line>()) l->y1 += b.shift, l->y2 += b.shift;
        const int now = b.bottom + b.shift + b.growth;
        designBottom = std::max(designBottom, b.bottom);
        bottom = std::max(bottom, now);
        if (b.growth > 0 || b.shift > 0) held = std::max(held, now);
    }
    if (s.canGrow) s.height = std::max(s.height + std::max(0, bottom - designBottom), held);
}

void Engine::print(Section& s) {
    bind(s);
    if (s.onFormat) s.onFormat();
    if (!s.visible) return;
    const DesignScope design(s);
    grow(s);
    const bool body = s.kind() != SectionKind::PageHeader && s.kind() != SectionKind::PageFooter;
    // A section that does not fit goes to the next page, unless it is the
    // first on its page (it would fit on no page).
    if (body && !r_.continuous && y_ + s.height > bodyBottom() && y_ > bodyTop_) {
        closePage();
        openPage();
    }
    if (s.onBeforePrint) s.onBeforePrint();
    place(s);
    y_ += s.height;
}

void Engine::openPage() {
    doc_.pages.append(Page{});
    y_ = r_.margins.top;
    print(r_.pageHeader());
    bodyTop_ = y_;
}

void Engine::closePage() {
    if (!r_.continuous) y_ = bodyBottom();
    print(r_.pageFooter());
}

bool Engine::fetch() {
    bool eof = !rs_;
    if (rs_) {
        if (rs_->eof()) return false;
        loadRow();
    }
    r_.fetchData(eof);
    if (rs_ && !eof) rs_->moveNext();
    return !eof;
}

Document Engine::run() {
    openSource();
    r_.dataInitialize();
    setUpSummaries();
    doc_.title = r_.name;

    // The first record is read before the report header, which may show it.
    bool have = fetch();
    doc_.pages.append(Page{});
    y_ = r_.margins.top;
    // The report header opens the body of the first page: one taller than
    // the page still starts there, and what follows it may go to the next.
    bodyTop_ = y_;
    print(r_.reportHeader());
    const bool headerPrinted = y_ > bodyTop_;
    print(r_.pageHeader());
    if (!headerPrinted) bodyTop_ = y_;

    const auto& groups = r_.groups();
    const size_t n = groups.size();
    bool first = true;
    std::vector<QVariant> prevKeys, prevValues;
    for (; have; have = fetch()) {
        std::vector<QVariant> keys = groupKeys();
        size_t level = 0;
        if (!first) {
            level = n;
            for (size_t i = 0; i < n; ++i)
                if (keys[i] != prevKeys[i]) {
                    level = i;
                    break;
                }
            if (level < n) {
                // The closing footers still see the group's last record.
                std::vector<QVariant> current = values();
                setValues(prevValues);
                for (size_t i = n; i-- > level;) print(*groups[i].footer);
                std::vector<QVariant> after = values();
                for (size_t i = current.size(); i < after.size(); ++i) current.push_back(after[i]);
                setValues(current);
            }
        }
        resetSums(int(level));
        for (size_t i = level; i < n; ++i) print(*groups[i].header);
        accumulate();
        print(r_.detail());
        prevKeys = std::move(keys);
        prevValues = values();
        first = false;
    }
    if (!first)
        for (size_t i = n; i-- > 0;) print(*groups[i].footer);

    print(r_.reportFooter());
    closePage();

    const int height = r_.continuous ? std::max(y_ + r_.margins.bottom, 567) : r_.paperSize.height();
    doc_.pageSize = QSize(r_.paperSize.width(), height);
    doc_.continuous = r_.continuous;
    return std::move(doc_);
}

Document Report::run() { return Engine(*this).run(); }

// --- Operations ---

void ReportBindConnection(Report& layout, db::Connection& connection) { layout.connection = &connection; }

void ReportSetSql(Report& layout, const QString& sql) {
    layout.sql = sql;
    layout.recordset.reset();
}

void ReportSetRecordset(Report& layout, db::Recordset recordset) { layout.recordset = std::move(recordset); }

void ReportSetLeftMargin(Report& layout, float twips) { layout.margins.left = qRound(twips); }

Document ReportRun(Report& layout) { return layout.run(); }

}  // namespace platform::report
