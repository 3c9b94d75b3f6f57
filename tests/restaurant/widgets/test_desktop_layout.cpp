/*
 * Shows a real DeskTopFrm and checks pixel positions, captions, fonts and behaviour on resizing
 * through what Qt reports for the live widgets. The fixture builds a new form before each test,
 * shows it and runs the event loop, so the geometry read afterwards is what the layout produced.
 * Controls are reached by Qt object name, indexed ones written like CmdNext(0), or through the
 * form's own members, and some checks compare the two routes. Expected rectangles sit in tables,
 * so moving a control means changing its full-size row and, if it has one, its resized row as
 * well.
 */
#include "restaurant/widgets/desktopfrm.h"
#include "restaurant/widgets/gridview.h"
#include "platform/widgets/controls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

using restaurant::DeskTopFrm;

namespace {

struct Place {
    // Object name given to findChild, so renaming a control in the form shows up as a missing
    // widget rather than a wrong place.
    const char* name;
    QRect rect;  // pixels, in the window
};

// The controls at 1024 x 768 once the layout has run.
const Place ScreenPlaces[] = {
    {"VSFlexGrid", {10, 9, 710, 46}},
    {"VSFlexGrid1", {10, 60, 710, 632}},
    {"VSFlexGrid2", {724, 9, 294, 683}},
    {"CmdApproveFiscal", {3, 702, 98, 56}},
    {"Frame5", {108, 699, 73, 59}},
    {"CmdNext(0)", {114, 702, 65, 56}},
    {"CmdNext(1)", {186, 702, 112, 56}},
    {"Frame1", {303, 699, 94, 59}},
    {"CmdNext(2)", {402, 702, 112, 56}},
    {"Frame3", {519, 699, 100, 59}},
    {"Frame2", {627, 699, 85, 59}},
    {"Frame4", {727, 699, 163, 59}},
    {"CmdApprove", {894, 702, 128, 56}},
};

class DeskTopLayout : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<DeskTopFrm>();
        form->show();
        // Runs the events that show() leaves queued, so that sizes are settled before a test reads
        // them.
        QCoreApplication::processEvents();
    }

    // A name that isn't found is recorded as a non-fatal failure and yields a null rectangle, so a
    // table loop carries on with its remaining rows.
    QRect placeOf(const char* name) const {
        auto* w = form->findChild<QWidget*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w ? w->geometry() : QRect();
    }

    std::unique_ptr<DeskTopFrm> form;
};

TEST_F(DeskTopLayout, BorderlessFixedWindowInTheTopLeftCorner) {
    EXPECT_EQ(form->windowTitle(), "Vav'o'Ruvidozaza");
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->geometry(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(form->minimumSize(), QSize(1024, 768));
    EXPECT_EQ(form->maximumSize(), QSize(1024, 768));
}

// The last check depends on stacking order: Frame5 spans x 108 to 180 and CmdNext(0) x 114 to 178,
// so the point (140, 730) lies in both and childAt returns whichever is on top.
TEST_F(DeskTopLayout, ControlsStandAtTheirPlaces) {
    for (const Place& p : ScreenPlaces) EXPECT_EQ(placeOf(p.name), p.rect) << p.name;

    struct LineEnds {
        platform::ui::FrameLine* line;
        QLine ends;
    };
    const LineEnds lines[] = {
        {form->Line1, {6, 6, 1021, 6}},   {form->Line2, {6, 696, 1021, 696}}, {form->Line3, {6, 6, 6, 696}},
        {form->Line4, {720, 6, 720, 696}}, {form->Line5, {1021, 6, 1021, 696}}, {form->Line6, {6, 57, 720, 57}},
    };
    for (const LineEnds& l : lines) {
        EXPECT_EQ(l.line->line(), l.ends) << l.line->objectName().toStdString();
        // A QRect built from two points includes both corners: Line1 from (6, 6) to (1021, 6)
        // gives a widget 1016 wide and 1 high.
        EXPECT_EQ(l.line->geometry(), QRect(l.ends.p1(), l.ends.p2())) << l.line->objectName().toStdString();
    }
    // "|<" overlaps the frame "НАЧАЛО" and is the one touched there.
    EXPECT_EQ(form->childAt(140, 730), form->CmdNext[0]);
}

TEST_F(DeskTopLayout, LabelsSitInTheirFrames) {
    struct InFrame {
        // Position in the form's Lbl array; it doesn't follow the frame numbers, as Lbl[1] sits in
        // Frame3 and Lbl[2] in Frame2.
        int index;
        QGroupBox* frame;
        Qt::Alignment align;
    };
    const InFrame labels[] = {
        {0, form->Frame1, Qt::AlignHCenter}, {1, form->Frame3, Qt::AlignHCenter}, {2, form->Frame2, Qt::AlignHCenter},
        {3, form->Frame4, Qt::AlignRight},   {4, form->Frame5, Qt::AlignHCenter},
    };
    for (const InFrame& l : labels) {
        QLabel* label = form->Lbl[l.index];
        const std::string name = "Lbl(" + std::to_string(l.index) + ")";
        // Fatal, unlike the checks below, because those read through label.
        ASSERT_EQ(form->findChild<QLabel*>(QString::fromStdString(name)), label) << name;
        EXPECT_EQ(label->parentWidget(), l.frame) << name;
        EXPECT_EQ(label->y(), 12) << name;
        EXPECT_GE(label->x(), 6) << name;
        EXPECT_LE(label->x(), 18) << name;
        // right() is the last pixel inside, so in a frame 100 wide the label may reach 99 at most.
        EXPECT_LE(label->geometry().right(), l.frame->width() - 1) << name;
        EXPECT_LE(label->geometry().bottom(), l.frame->height() - 1) << name;
        // The mask drops the vertical flags, which would otherwise make the comparison fail.
        EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, l.align) << name;
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 27.75) << name;
        EXPECT_FALSE(label->font().italic()) << name;
    }
    EXPECT_EQ(form->Lbl[4]->text(), "1");
    EXPECT_EQ(form->Lbl[3]->palette().color(QPalette::WindowText), QColor(128, 0, 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form->findChild<QPushButton*>(QString("CmdNext(%1)").arg(i)), form->CmdNext[i]) << i;
}

TEST_F(DeskTopLayout, CaptionsAndFonts) {
    // font() holds the family that was asked for, while QFontInfo names the face Qt found for it;
    // that is why two family names are expected for one font.
    EXPECT_EQ(form->font().family(), "Franklin Gothic Medium");
    EXPECT_DOUBLE_EQ(form->font().pointSizeF(), 11.25);
    EXPECT_TRUE(form->font().italic());
    // The narrow face the captions fit in, installed by scripts/install-deps.sh.
    EXPECT_EQ(QFontInfo(form->font()).family().toStdString(), "DejaVu Sans Condensed");

    struct Caption {
        QWidget* w;
        QString text;
        double points;
        bool italic;  // a font of its own is upright unless it says italic
    };
    const Caption captions[] = {
        {form->CmdApproveFiscal, "ПРОВЕСТИ ФИСКАЛЬНО", 12, false},
        {form->CmdNext[0], "|<", 21.75, false},
        {form->CmdNext[1], "<<", 21.75, false},
        {form->CmdNext[2], ">>", 21.75, false},
        {form->CmdApprove, "< ОПЛАТИТЬ >", 14.25, false},
        {form->Frame5, "НАЧАЛО", 12, true},
        {form->Frame1, "СТРАНИЦА", 12, true},
        {form->Frame3, "ПОСЛЕДНЯЯ", 11.25, true},
        {form->Frame2, " ПЕРСОН ", 11.25, true},
        {form->Frame4, "   ИТОГО К ОПЛАТЕ   ", 12, false},
    };
    for (const Caption& c : captions) {
        // A row has to name a push button or a group box; for another widget type both casts give
        // null and title() would be called on it.
        const QString text = qobject_cast<QPushButton*>(c.w) ? qobject_cast<QPushButton*>(c.w)->text()
                                                            : qobject_cast<QGroupBox*>(c.w)->title();
        EXPECT_EQ(text, c.text) << c.w->objectName().toStdString();
        EXPECT_DOUBLE_EQ(c.w->font().pointSizeF(), c.points) << c.w->objectName().toStdString();
        EXPECT_EQ(c.w->font().italic(), c.italic) << c.w->objectName().toStdString();
        const QFontInfo face(c.w->font());
        EXPECT_EQ(face.family().toStdString(), "DejaVu Sans Condensed") << c.w->objectName().toStdString();
        // Catches an upright face being substituted where italic was requested.
        EXPECT_EQ(face.italic(), c.italic) << c.w->objectName().toStdString();
    }
    EXPECT_EQ(form->VSFlexGrid->model()->rowCount(), 2);
    EXPECT_EQ(form->VSFlexGrid->model()->columnCount(), 1);
    EXPECT_EQ(form->VSFlexGrid2->model()->columnCount(), 3);
}

TEST_F(DeskTopLayout, LayoutFollowsTheWindowSize) {
    // At 800 x 600 the grids and the bottom bar keep their distances to the edges.
    form->setFixedSize(800, 600);
    // The window loses 224 pixels in width and 168 in height. VSFlexGrid shrinks from 710 to 486,
    // VSFlexGrid2 moves from x 724 to 500, and the bottom buttons rise from y 702 to 534.
    // CmdNext(1) and Frame2 keep their x.
    const Place places[] = {
        {"VSFlexGrid", {10, 9, 486, 46}},      {"VSFlexGrid1", {10, 60, 486, 464}}, {"VSFlexGrid2", {500, 9, 294, 515}},
        {"CmdNext(1)", {186, 534, 112, 56}},  {"CmdApprove", {670, 534, 128, 56}}, {"CmdApproveFiscal", {3, 534, 98, 56}},
        {"Frame4", {503, 531, 163, 59}},      {"Frame2", {627, 531, 85, 59}},
    };
    for (const Place& p : places) EXPECT_EQ(placeOf(p.name), p.rect) << p.name;
    EXPECT_EQ(form->Line5->line(), QLine(797, 6, 797, 528));
    EXPECT_EQ(form->Line6->line(), QLine(6, 57, 496, 57));

    // Below 5000 twips (333 pixels) in height only the page buttons follow.
    form->setFixedSize(800, 333);
    // The table is used again because the other controls stay where the 800 x 600 step left them,
    // so the two resizes must run in this order. The button's y is 702 - (768 - 333) = 267.
    for (const Place& p : places) {
        const QRect expected = QString(p.name) == "CmdNext(1)" ? QRect(186, 267, 112, 56) : p.rect;
        EXPECT_EQ(placeOf(p.name), expected) << p.name;
    }
    EXPECT_EQ(form->CmdNext[0]->y(), 267);
    EXPECT_EQ(form->CmdNext[2]->y(), 267);
}

}  // namespace
