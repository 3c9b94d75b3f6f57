/*
 * Converts packed colours to hue, lightness and saturation and back, rounding to whole numbers on
 * the way. EvenRowColor runs the whole chain: ColorToHLS splits two colours of the fixed palette,
 * and HLSToColor builds the stripe from the highlight's hue and saturation and a shifted
 * lightness, asking HueToRGB for each channel. Nothing is kept between calls.
 */
#include "restaurant/colours.h"

#include "platform/text/rounding.h"

#include <QColor>

namespace restaurant {

namespace {

qint32 whole(double x) { return static_cast<qint32>(platform::text::toWhole(x)); }

qint32 limited(qint32 v, qint32 low, qint32 high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

QColor qColor(qint32 c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }

qint32 systemColour(SystemColour which) {
    // The classic Windows Standard scheme.
    switch (which) {
    case SystemColour::Desktop: return rgb(0, 128, 128);
    case SystemColour::ActiveCaption: return rgb(0, 0, 128);
    case SystemColour::InactiveCaption: return rgb(128, 128, 128);
    case SystemColour::Window: return rgb(255, 255, 255);
    case SystemColour::WindowFrame: return rgb(0, 0, 0);
    case SystemColour::WindowText: return rgb(0, 0, 0);
    case SystemColour::AppWorkspace: return rgb(128, 128, 128);
    case SystemColour::Highlight: return rgb(0, 0, 128);
    case SystemColour::ButtonFace: return rgb(192, 192, 192);
    case SystemColour::ButtonText: return rgb(0, 0, 0);
    case SystemColour::InactiveCaptionText: return rgb(192, 192, 192);
    }
    return 0;
}

void ColorToHLS(qint32 colour, qint32& hue, qint32& lightness, qint32& saturation) {
    const qint32 R = colour % 256;
    const qint32 G = (colour / 256) % 256;
    // Blue is not masked, so the colour must lie in 0..16777215 for the parts to stay in 0..255.
    const qint32 B = colour / 65536;
    const double cMax = Max(Max(R, G), B);
    const double cMin = Min(Min(R, G), B);
    // The cast truncates, and 255/510 and 0.5 together add a whole step: navy (0, 0, 128) gives
    // 60.24 + 1, cut to 61.
    lightness = static_cast<qint32>(((cMax + cMin) * 240 + 255) / 510 + 0.5);
    // A grey has no spread between its channels, so going on would divide by d = 0.
    if (cMax == cMin) {
        saturation = 0;
        hue = 0;
        return;
    }
    if (lightness <= 120)
        saturation = whole(((cMax - cMin) * 240 + (cMax + cMin) / 2) / (cMax + cMin));
    else
        saturation = whole(((cMax - cMin) * 240 + (510 - cMax - cMin) / 2) / (510 - cMax - cMin));

    // The hue's parts are single precision.
    const float top = static_cast<float>(cMax);
    const float d = static_cast<float>(cMax - cMin);
    const float Rd = ((top - R) * 40 + d / 2) / d;
    const float Gd = ((top - G) * 40 + d / 2) / d;
    const float Bd = ((top - B) * 40 + d / 2) / d;
    // The strongest channel picks the base, 0, 80 or 160, and the other two shift it by up to 40
    // either way. Navy has Rd = Gd = 40.5 and lands on 160 exactly.
    if (R == cMax) {
        hue = whole(Bd - Gd);
    } else {
        hue = G == cMax ? whole(80 + Rd - Bd) : whole(160 + Gd - Rd);
        if (hue < 0) hue += 240;
        if (hue > 240) hue -= 240;
    }
    saturation = limited(saturation, 0, 240);
    lightness = limited(lightness, 0, 240);
}

float HueToRGB(qint32 m1, qint32 m2, qint32& hue) {
    if (hue < 0) hue += 240;
    if (hue > 240) hue -= 240;
    if (hue < 40) return static_cast<float>(m1 + ((m2 - m1) * hue + 20) / 40.0);
    if (hue < 120) return static_cast<float>(m2);
    if (hue < 160) return static_cast<float>(m1 + ((m2 - m1) * (160 - hue) + 20) / 40.0);
    return static_cast<float>(m1);
}

qint32 HLSToColor(qint32 hue, qint32 lightness, qint32 saturation) {
    const qint32 L = lightness;
    const qint32 S = saturation;
    qint32 red, green, blue;
    if (S == 0) {
        red = green = blue = whole(L * 255 / 240.0);
    } else {
        const qint32 m2 = L <= 120 ? whole(((S + 240) * L + 120) / 240.0) : whole(L + S - (L * S + 120) / 240.0);
        const qint32 m1 = 2 * L - m2;
        // h is a copy because HueToRGB writes the wrapped hue back, and the three calls need the
        // same starting hue.
        auto component = [&](qint32 h) { return whole((HueToRGB(m1, m2, h) * 255 + 120) / 240.0f); };
        red = component(hue + 80);
        green = component(hue);
        blue = component(hue - 80);
    }
    // rgb() adds without masking, so a channel of 256 would spill into the next: m2 = 240 gives
    // 255.5 before rounding.
    return rgb(limited(red, 0, 255), limited(green, 0, 255), limited(blue, 0, 255));
}

qint32 EvenRowColor() {
    qint32 unusedHue, windowLightness, unusedSaturation;
    ColorToHLS(systemColour(SystemColour::Window), unusedHue, windowLightness, unusedSaturation);
    qint32 hue, unusedLightness, saturation;
    ColorToHLS(systemColour(SystemColour::Highlight), hue, unusedLightness, saturation);
    // White comes back as 241, so the stripe gets 232; a background darker than 9 would be
    // lightened instead.
    qint32 L = windowLightness - 9;
    if (L < 0) L = windowLightness + 9;
    L = limited(L, 0, 255);
    return HLSToColor(hue, L, saturation);
}

}  // namespace restaurant
