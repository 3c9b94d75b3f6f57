#pragma once
// What a run of a layout placed: pages of items in twips, the left margin
// included. Printing, the preview and PDF all paint this; tests read it.
#include <QLine>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

namespace platform::report {

struct Font {
    QString name = QStringLiteral("Arial");
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
};

// The engine's barcode style numbers.
enum class BarcodeStyle { None = 0, Ean8 = 17, Ean13 = 18 };

// An encoded barcode in its own units (zint's X-dimensions), scaled into the
// item's rectangle when painted.
struct BarcodeShape {
    double width = 0, height = 0;
    QList<QRectF> bars;
    struct Text {
        QPointF pos;  // baseline point; horizontal alignment below
        double size = 0;
        int halign = 0;  // 0 centre, 1 left, 2 right
        QString text;
    };
    QList<Text> texts;
    bool isEmpty() const { return bars.isEmpty(); }
};

enum class ItemKind { Text, Line, Barcode };

struct Item {
    ItemKind kind = ItemKind::Text;
    QString name;     // the control's name
    QString section;  // the section's name
    QRect rect;       // on the page, twips
    QString text;     // caption or text; the data of a barcode
    Font font;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wordWrap = true;
    QLine line;          // Line: the end points on the page
    int lineWeight = 0;  // Line: pen width in twips (0: one device pixel)
    BarcodeStyle barcodeStyle = BarcodeStyle::None;
    BarcodeShape barcode;  // empty when the data fits no symbology
};

struct Page {
    QList<Item> items;
};

struct Document {
    QString title;
    QSize pageSize;  // twips
    bool continuous = false;  // one long page of a roll
    QList<Page> pages;

    // Every item placed by the named control, in page order.
    QList<const Item*> items(const QString& controlName) const;
    // The n-th of them, or nullptr.
    const Item* item(const QString& controlName, int n = 0) const;
    // The texts of those items.
    QStringList texts(const QString& controlName) const;
};

}  // namespace platform::report
