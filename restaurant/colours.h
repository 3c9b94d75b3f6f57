#pragma once
// Colours of the touch front end as 32-bit RGB values, red + 256 x green +
// 65536 x blue, and the order grid's stripe derived from them on the 0..240
// hue, lightness and saturation scale.
#include <QtGlobal>

class QColor;

namespace restaurant {

constexpr qint32 rgb(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }
QColor qColor(qint32 colour);

constexpr qint32 DarkRed = rgb(128, 0, 0);     // total, "К ОПЛАТЕ", the "CE" key
constexpr qint32 DarkGreen = rgb(40, 99, 18);  // "СДАЧА"
constexpr qint32 CategoryGreen = rgb(0, 255, 0);

// The system colours the touch front end names, by their Windows indexes.
// They come from one fixed scheme, not from the desktop's theme, so the
// stripe and the tiles look the same on every machine.
enum class SystemColour : int {
    Desktop = 1,
    ActiveCaption = 2,
    InactiveCaption = 3,
    Window = 5,
    WindowFrame = 6,
    WindowText = 8,
    AppWorkspace = 12,
    Highlight = 13,
    ButtonFace = 15,
    ButtonText = 18,
    InactiveCaptionText = 19,
};
qint32 systemColour(SystemColour which);

// Each returns a when a > b (Max) or a < b (Min), else b.
template <class T>
T Max(const T& a, const T& b) {
    return a > b ? a : b;
}
template <class T>
T Min(const T& a, const T& b) {
    return a < b ? a : b;
}

// Hue may come out negative (down to -40) for a red-dominant colour;
// HueToRGB takes any hue. A grey leaves its lightness unlimited (white 241).
void ColorToHLS(qint32 colour, qint32& hue, qint32& lightness, qint32& saturation);
qint32 HLSToColor(qint32 hue, qint32 lightness, qint32 saturation);
// Brings hue into 0..240 in the caller's variable.
float HueToRGB(qint32 m1, qint32 m2, qint32& hue);
// The order grid's stripe: the highlight's hue and saturation at a lightness
// 9 below the window background's.
qint32 EvenRowColor();

}  // namespace restaurant
