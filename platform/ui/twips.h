#pragma once
// Layouts are given in twips; the screen has 15 twips per pixel.
#include <QRect>

namespace platform::ui {

constexpr int TwipsPerPixel = 15;
constexpr int twipsToPixels(int twips) { return (twips + (twips >= 0 ? TwipsPerPixel / 2 : -TwipsPerPixel / 2)) / TwipsPerPixel; }
constexpr int pixelsToTwips(int pixels) { return pixels * TwipsPerPixel; }
inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

}  // namespace platform::ui
