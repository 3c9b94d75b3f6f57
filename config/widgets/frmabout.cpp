/*
 * Builds the about box in code: a painted picture, three labels, a separator and the OK button,
 * placed in twips and converted to pixels. The picture is drawn at run time, so no image file is
 * needed. ShowAbout creates the dialog, runs it modally and lets it go when it closes.
 */
#include "config/widgets/frmabout.h"

#include "config/about.h"
#include "platform/ui/twips.h"
#include "platform/widgets/qtdialogs.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace config {

using platform::ui::twipsRect;
using platform::ui::twipsToPixels;

namespace {

QFont arial(double points, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The label belongs to its parent, which deletes it; callers keep the pointer only to change the
// label later.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QFont& font, const QRect& place) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    l->setGeometry(place);
    return l;
}

}  // namespace

QPixmap frmAbout::programPicture(int side) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn on a 100 by 100 grid whatever the size: with a side of 50 each
    // unit is half a pixel.
    p.scale(side / 100.0, side / 100.0);
    // A receipt coming out of the till.
    QPainterPath paper;
    // Drawn before the body, which starts at y 30 and covers the paper's lower end at 40, so the
    // receipt seems to come out of the till.
    paper.moveTo(56, 4);
    paper.lineTo(80, 4);
    paper.lineTo(80, 40);
    paper.lineTo(56, 40);
    paper.closeSubpath();
    p.setPen(QPen(QColor(120, 120, 120), 1.5));
    p.setBrush(Qt::white);
    p.drawPath(paper);
    // Lines at 11, 17, 23, 29 and 35; the last is hidden by the body.
    for (int y = 11; y < 36; y += 6) p.drawLine(60, y, 76, y);
    // The till's body and its display.
    p.setPen(QPen(QColor(30, 60, 110), 2));
    p.setBrush(QColor(52, 101, 164));
    p.drawRoundedRect(QRectF(10, 30, 80, 62), 8, 8);
    p.setBrush(QColor(200, 235, 200));
    p.drawRoundedRect(QRectF(18, 38, 34, 14), 3, 3);
    p.setPen(QPen(QColor(20, 90, 20), 2));
    p.drawLine(QPointF(40, 42), QPointF(40, 48));
    p.drawLine(QPointF(44, 42), QPointF(44, 48));
    // Its keys.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 240));
    // Columns start at 18, 35, 52 and 69 and rows at 58, 68 and 78, so the last key ends at 82 by
    // 85, inside the body.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) p.drawRoundedRect(QRectF(18 + c * 17, 58 + r * 10, 13, 7), 2, 2);
    p.setBrush(QColor(230, 160, 40));
    p.drawRoundedRect(QRectF(58, 38, 24, 14), 3, 3);
    return pm;
}

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(twipsRect(240, 240, 1335, 1335));
    // The same length as the label's side, so the picture fills it without scaling.
    Picture1->setPixmap(programPicture(twipsToPixels(1335)));
    lblTitle = label(this, "lblTitle", QStringLiteral("Brovenal"), arial(20.25, true), twipsRect(1800, 240, 3600, 480));
    lblVersion = label(this, "lblVersion", {}, arial(8.25), twipsRect(1800, 780, 3600, 225));
    lblDescription = label(this, "lblDescription", {}, arial(8.25), twipsRect(1800, 1125, 3600, 450));
    lblDescription->setWordWrap(true);
    // The separator: a grey line over a white one.
    for (int i = 0; i < 2; ++i) {
        auto* line = new QFrame(this);
        line->setObjectName(QStringLiteral("Line1(%1)").arg(i));
        // The offset i is in pixels, not twips, so the two lines touch at any resolution.
        line->setGeometry(twipsToPixels(120), twipsToPixels(1740) + i, twipsToPixels(5400), 1);
        // Without this the frame would not paint its palette's Window colour, and the line would
        // not show.
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, i == 0 ? QColor(128, 128, 128) : QColor(255, 255, 255));
        line->setPalette(pal);
    }
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);  // Enter; Esc rejects the dialog, which closes it too
    cmdOK->setGeometry(twipsRect(4245, 1920, 1260, 345));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(twipsToPixels(5640), twipsToPixels(2480));

    // Load.
    setWindowTitle(QStringLiteral("О программе Brovenal"));
    lblVersion->setText(VersionLine());
    lblDescription->setText(QStringLiteral("Рабочее место кассира."));
}

void ShowAbout(QWidget* owner) {
    frmAbout box(owner);
    platform::widgets::runModal(box);
}

}  // namespace config
