#include "platform/report/report.h"

#include <zint.h>

namespace platform::report {

namespace {

bool allDigits(const QString& s) {
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return !s.isEmpty();
}

// zint's symbology for the data: without its check digit zint adds one,
// with it zint verifies it. 0 when the data fits the style not.
int symbologyFor(BarcodeStyle style, const QString& data) {
    if (!allDigits(data)) return 0;
    const int n = int(data.size());
    switch (style) {
    case BarcodeStyle::Ean8: return n == 7 ? BARCODE_EANX : n == 8 ? BARCODE_EANX_CHK : 0;
    case BarcodeStyle::Ean13: return n == 12 ? BARCODE_EANX : n == 13 ? BARCODE_EANX_CHK : 0;
    case BarcodeStyle::None: return 0;
    }
    return 0;
}

}  // namespace

BarcodeShape encodeBarcode(BarcodeStyle style, const QString& data, bool showText) {
    BarcodeShape shape;
    const int symbology = symbologyFor(style, data);
    if (!symbology) return shape;
    zint_symbol* z = ZBarcode_Create();
    if (!z) return shape;
    z->symbology = symbology;
    z->show_hrt = showText ? 1 : 0;
    const QByteArray bytes = data.toLatin1();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(z, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                     int(bytes.size()), 0);
    if (rc < ZINT_ERROR && z->vector) {
        shape.width = z->vector->width;
        shape.height = z->vector->height;
        for (auto* r = z->vector->rectangles; r; r = r->next) shape.bars.append(QRectF(r->x, r->y, r->width, r->height));
        for (auto* s = z->vector->strings; s; s = s->next)
            shape.texts.append({QPointF(s->x, s->y), s->fsize, s->halign,
                                QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length)});
    }
    ZBarcode_Delete(z);
    return shape;
}

}  // namespace platform::report
