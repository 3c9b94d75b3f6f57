#pragma once
// Layouts are given in twips; the screen has 15 twips per pixel.
#include <QRect>
#include <vector>

namespace platform::ui {

constexpr int TwipsPerPixel = 15;
constexpr int twipsToPixels(int twips) { return (twips + (twips >= 0 ? TwipsPerPixel / 2 : -TwipsPerPixel / 2)) / TwipsPerPixel; }
constexpr int pixelsToTwips(int pixels) { return pixels * TwipsPerPixel; }
inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}
// Pixel sizes of cells laid side by side: each edge is rounded from the
// running total, so a run of cells is as wide as its twips say and the
// roundings of single cells never add up past the space they were given.
inline std::vector<int> twipsToPixelSpans(const std::vector<int>& twips) {
    std::vector<int> pixels;
    pixels.reserve(twips.size());
    int edge = 0;
    int edgePixels = 0;
    for (int t : twips) {
        edge += t;
        const int next = twipsToPixels(edge);
        pixels.push_back(next - edgePixels);
        edgePixels = next;
    }
    return pixels;
}

}  // namespace platform::ui
