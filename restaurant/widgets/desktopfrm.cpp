#include "restaurant/widgets/desktopfrm.h"

#include "platform/widgets/controls.h"
#include "platform/ui/twips.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace restaurant {

using platform::ui::pixelsToTwips;

namespace {

// Qt has no role for the desktop's colour; this is the classic desktop blue.
const QColor DesktopColor(58, 110, 165);

// A control with a font of its own: the window's face at its own size,
// upright unless said otherwise.
void setOwnFont(QWidget* w, double points, bool italic = false) {
    QFont f = w->font();
    f.setPointSizeF(points);
    f.setItalic(italic);
    w->setFont(f);
}

QTableWidget* makeGrid(QWidget* parent, const char* name, const QRect& place) {
    auto* g = new QTableWidget(parent);
    g->setObjectName(name);
    g->setGeometry(place);
    // Rows and columns are all content here, sized by the tile and order logic.
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, double points,
                        const QRect& place) {
    auto* b = new platform::ui::WrapButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(place);
    b->setFocusPolicy(Qt::NoFocus);  // touch buttons; keys go to the window
    setOwnFont(b, points);
    return b;
}

QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& title, const QRect& place) {
    auto* f = new QGroupBox(title, parent);
    f->setObjectName(name);
    f->setGeometry(place);
    return f;
}

// A label of the bottom bar: 27.75 pt, 12 pixels below its frame's top.
QLabel* makeFrameLabel(QGroupBox* frame, int index, int left, Qt::Alignment align) {
    auto* l = new QLabel(frame);
    l->setObjectName(QString("Lbl(%1)").arg(index));
    l->setGeometry(left, 12, frame->width() - left - 6, 41);
    l->setAlignment(align | Qt::AlignVCenter);
    setOwnFont(l, 27.75);
    return l;
}

}  // namespace

DeskTopFrm::DeskTopFrm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName("DeskTopFrm");
    setWindowTitle("Vav'o'Ruvidozaza");
    // Where the window's face is missing, a narrow one keeps the captions inside their buttons.
    QFont font;
    font.setFamilies({"Franklin Gothic Medium", "Liberation Sans Narrow", "DejaVu Sans Condensed"});
    font.setPointSizeF(11.25);
    font.setItalic(true);
    setFont(font);

    // Lines first: they are drawn on the window, under every control.
    buildLines();
    buildGrids();
    buildBottomBar();

    setFixedSize(ScreenWidth, ScreenHeight);
    Form_Resize();  // a hidden window gets its resize event only when shown
}

void DeskTopFrm::buildGrids() {
    VSFlexGrid = makeGrid(this, "VSFlexGrid", QRect(10, 9, 710, 46));
    VSFlexGrid->setRowCount(2);
    VSFlexGrid->setColumnCount(1);
    VSFlexGrid1 = makeGrid(this, "VSFlexGrid1", QRect(10, 60, 710, 632));
    VSFlexGrid2 = makeGrid(this, "VSFlexGrid2", QRect(724, 9, 294, 683));
    VSFlexGrid2->setColumnCount(3);
}

void DeskTopFrm::buildBottomBar() {
    CmdApproveFiscal = makeButton(this, "CmdApproveFiscal", "ПРОВЕСТИ ФИСКАЛЬНО", 12, QRect(3, 702, 98, 56));

    // Frames before the page buttons: "|<" stands over Frame5.
    Frame5 = makeFrame(this, "Frame5", "НАЧАЛО", QRect(108, 699, 73, 59));
    setOwnFont(Frame5, 12, true);
    Frame1 = makeFrame(this, "Frame1", "СТРАНИЦА", QRect(303, 699, 94, 59));
    setOwnFont(Frame1, 12, true);
    Frame3 = makeFrame(this, "Frame3", "ПОСЛЕДНЯЯ", QRect(519, 699, 100, 59));
    Frame2 = makeFrame(this, "Frame2", " ПЕРСОН ", QRect(627, 699, 85, 59));
    Frame4 = makeFrame(this, "Frame4", "   ИТОГО К ОПЛАТЕ   ", QRect(727, 699, 163, 59));
    setOwnFont(Frame4, 12);

    Lbl[0] = makeFrameLabel(Frame1, 0, 6, Qt::AlignHCenter);
    Lbl[1] = makeFrameLabel(Frame3, 1, 6, Qt::AlignHCenter);
    Lbl[2] = makeFrameLabel(Frame2, 2, 6, Qt::AlignHCenter);
    Lbl[3] = makeFrameLabel(Frame4, 3, 6, Qt::AlignRight);
    Lbl[4] = makeFrameLabel(Frame5, 4, 6, Qt::AlignHCenter);
    Lbl[4]->setText("1");
    QPalette persons = Lbl[2]->palette();
    persons.setColor(QPalette::WindowText, DesktopColor);
    Lbl[2]->setPalette(persons);
    QPalette total = Lbl[3]->palette();
    total.setColor(QPalette::WindowText, QColor(128, 0, 0));
    Lbl[3]->setPalette(total);

    const char* pageCaptions[] = {"|<", "<<", ">>"};
    const QRect pagePlaces[] = {QRect(114, 702, 65, 56), QRect(186, 702, 112, 56), QRect(402, 702, 112, 56)};
    for (int i = 0; i < 3; ++i)
        CmdNext[i] = makeButton(this, QString("CmdNext(%1)").arg(i), pageCaptions[i], 21.75, pagePlaces[i]);

    CmdApprove = makeButton(this, "CmdApprove", "< ОПЛАТИТЬ >", 14.25, QRect(894, 702, 128, 56));
}

void DeskTopFrm::buildLines() {
    const QColor workspace = palette().color(QPalette::Dark);
    const char* names[] = {"Line1", "Line2", "Line3", "Line4", "Line5", "Line6"};
    platform::ui::FrameLine** lines[] = {&Line1, &Line2, &Line3, &Line4, &Line5, &Line6};
    for (int i = 0; i < 6; ++i) {
        auto* line = new platform::ui::FrameLine(this);
        line->setObjectName(names[i]);
        line->setColor(workspace);
        *lines[i] = line;
    }
}

void DeskTopFrm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void DeskTopFrm::Form_Resize() {
    const int H = height();
    const int W = width();
    move(0, 0);
    const int buttonsTop = H - 66;
    for (QPushButton* b : CmdNext) b->move(b->x(), buttonsTop);
    if (pixelsToTwips(H) < 5000 || pixelsToTwips(W) < 5000) return;

    VSFlexGrid->resize(W - 314, VSFlexGrid->height());
    VSFlexGrid1->resize(W - 314, buttonsTop - 10 - VSFlexGrid1->y());
    const int orderLeft = VSFlexGrid1->x() + VSFlexGrid1->width() + 4;
    VSFlexGrid2->setGeometry(orderLeft, VSFlexGrid->y(), W - orderLeft - 6, buttonsTop - 10 - VSFlexGrid->y());

    const int bottom = buttonsTop - 6;
    const int tilesRight = VSFlexGrid1->x() + VSFlexGrid1->width();
    const int right = VSFlexGrid2->x() + VSFlexGrid2->width() + 3;
    Line1->setLine(QLine(6, 6, right, 6));
    Line2->setLine(QLine(6, bottom, right, bottom));
    Line3->setLine(QLine(6, 6, 6, bottom));
    Line4->setLine(QLine(tilesRight, 6, tilesRight, bottom));
    Line5->setLine(QLine(right, 6, right, bottom));
    Line6->setLine(QLine(6, 57, tilesRight, 57));

    CmdApproveFiscal->move(CmdApproveFiscal->x(), buttonsTop);
    CmdApprove->move(orderLeft + 170, buttonsTop);
    for (QGroupBox* f : {Frame1, Frame2, Frame3, Frame5}) f->move(f->x(), buttonsTop - 3);
    Frame4->move(orderLeft + 3, buttonsTop - 3);
}

}  // namespace restaurant
