// Draws the demo pictures of the touch window's "interface" folder: 32 dish
// pictures, the special tiles, the path's home and back cells and the line
// editor's buttons. Usage: demo_pictures <folder> (the "interface" folder).
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// The fill is needed because a new QImage has undefined pixels. The format has no alpha, which
// suits the bmp and jpg files written here.
QImage canvas(const QColor& back, int w = 160, int h = 120) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(back);
    return img;
}

// QImage picks the file format from the path's suffix, so the name given in main decides between
// bmp and jpg.
bool save(const QImage& img, const QString& path) {
    if (img.save(path)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// Leaves its font and pen set on the painter, so callers draw their shapes first and the text
// last.
void caption(QPainter& p, const QRect& r, const QString& text, int points, const QColor& c = Qt::white) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(points);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, text);
}

// A plate seen from above, in one of 32 colours, with its number.
QImage dish(int n) {
    // 47 and 360 share no factor, so the 32 numbers get 32 different hues; the remainder keeps
    // them in the 0 to 359 that fromHsv accepts. Dish 8 gives 376, hence hue 16.
    const QColor tone = QColor::fromHsv((n * 47) % 360, 150, 220);
    QImage img = canvas(tone.lighter(140));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::gray, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(30, 10, 100, 100));
    p.setBrush(tone);
    p.setPen(Qt::NoPen);
    // The shape repeats every four dishes: 5 % 4 = 1 is a rectangle, as for dish 1.
    const int kind = n % 4;
    if (kind == 0) p.drawEllipse(QRect(50, 30, 60, 60));
    if (kind == 1) p.drawRect(QRect(52, 38, 56, 44));
    if (kind == 2) p.drawPolygon(QPolygon({QPoint(80, 28), QPoint(112, 88), QPoint(48, 88)}));
    if (kind == 3) p.drawRoundedRect(QRect(45, 45, 70, 30), 12, 12);
    caption(p, QRect(0, 0, 160, 120), QString::number(n), 16, Qt::black);
    return img;
}

QImage symbol(const QColor& back, const QString& text, int points) {
    QImage img = canvas(back);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    caption(p, img.rect(), text, points);
    return img;
}

QImage arrow(bool home) {
    QImage img = canvas(QColor(40, 90, 160), 80, 46);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    if (home) {
        p.drawPolygon(QPolygon({QPoint(40, 6), QPoint(62, 24), QPoint(18, 24)}));
        p.drawRect(QRect(25, 24, 30, 16));
    } else {
        // The arrow mirrors about y = 23, half the cell's 46: the head spans 23 ± 15 and the shaft
        // 23 ± 6.
        p.drawPolygon(QPolygon({QPoint(14, 23), QPoint(38, 8), QPoint(38, 17), QPoint(66, 17), QPoint(66, 29),
                                QPoint(38, 29), QPoint(38, 38)}));
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede the application object, which loads the platform plugin in its constructor. The
    // object itself is needed for drawing text, and offscreen lets it start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_pictures <interface folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Creates missing parents too, and succeeds when the folder is already there.
    if (!QDir().mkpath(folder + QStringLiteral("/food"))) return 1;
    bool ok = true;
    // &= still evaluates save() after a failure, so one unwritable picture does not stop the rest
    // but makes the exit code 1. Numbers are padded to two digits, 01.bmp to 32.bmp.
    for (int n = 1; n <= 32; ++n)
        ok &= save(dish(n), folder + QStringLiteral("/food/%1.bmp").arg(n, 2, 10, QLatin1Char('0')));
    ok &= save(symbol(QColor(90, 90, 110), QStringLiteral("⚙"), 44), folder + QStringLiteral("/Settings.bmp"));
    ok &= save(symbol(QColor(20, 120, 60), QStringLiteral("ФИСК"), 22), folder + QStringLiteral("/fiscal.bmp"));
    ok &= save(arrow(true), folder + QStringLiteral("/Home.bmp"));
    ok &= save(arrow(false), folder + QStringLiteral("/Back.bmp"));
    ok &= save(symbol(QColor(170, 40, 40), QStringLiteral("−"), 48), folder + QStringLiteral("/Right.jpg"));
    ok &= save(symbol(QColor(30, 130, 50), QStringLiteral("+"), 48), folder + QStringLiteral("/Left.jpg"));
    ok &= save(symbol(QColor(30, 60, 150), QStringLiteral("OK"), 30), folder + QStringLiteral("/Ok.jpg"));
    ok &= save(symbol(QColor(120, 0, 0), QStringLiteral("УДАЛИТЬ"), 18), folder + QStringLiteral("/Delete.jpg"));
    return ok ? 0 : 1;
}
