/*
 * Finds the glyph columns in a font picture and tries whether they fit a square atlas.
 * AnalyseGlyphStrip reduces the picture to the largest alpha of each column, then runs Scan over
 * that row at rising thresholds until enough glyphs are found. It then picks the atlas side and
 * walks through the packing without copying a pixel. An early return leaves the later result
 * fields at their defaults.
 */
#include "tools/lib/glyph_strip.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

// One pass of the scan at threshold t: the glyph count reached, widths and starts.
int Scan(const std::vector<int>& columnMax, int t, int glyphCount, std::vector<int>& widths, std::vector<int>& starts) {
    widths.assign(glyphCount, 0);
    starts.assign(glyphCount, 0);
    int count = 0;
    bool inGlyph = false;
    for (size_t x = 0; x < columnMax.size() && count < glyphCount; ++x) {
        int m = columnMax[x];
        if (!inGlyph && m > t) {
            inGlyph = true;
            starts[count] = static_cast<int>(x);
        }
        if (inGlyph) {
            // A column equal to t neither starts nor ends a glyph: at t = 10 the columns 0, 12,
            // 10, 9 give one glyph of width 2. A glyph still open at the right edge is not
            // counted.
            if (m < t) {
                ++count;
                inGlyph = false;
            } else {
                ++widths[count];
            }
        }
    }
    return count;
}

}  // namespace

GlyphStripResult AnalyseGlyphStrip(const std::vector<uint8_t>& alpha, int width, int height, int glyphCount) {
    GlyphStripResult result;
    if (width <= 0 || height <= 0 || glyphCount <= 0) return result;
    std::vector<int> columnMax(width, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            columnMax[x] = std::max<int>(columnMax[x], alpha[static_cast<size_t>(y) * width + x]);

    std::vector<int> widths, starts;
    for (int t = 1; t <= 254; ++t) {
        if (Scan(columnMax, t, glyphCount, widths, starts) == glyphCount) {
            int area = 0;
            for (int w : widths) area += w * height;
            if (area == 0) continue;
            result.threshold = t;
            result.area = area;
            result.widths = widths;
            result.starts = starts;
            break;
        }
    }
    if (!result.threshold) return result;

    int side = static_cast<int>(std::sqrt(result.area * 1.1));
    if (side >= 512) return result;
    // The power of two must exceed the side: an area of 1000 gives 33 and so 64.
    int s = 2;
    while (s <= side) s *= 2;
    result.atlasSide = s;

    // Packing: rows of the picture's height, a new row when the glyph would reach the edge;
    // every copied pixel must land inside the atlas.
    int x = 0, y = 0;
    result.packed = true;
    for (int i = 0; i < glyphCount; ++i) {
        // A glyph that would end exactly at the edge wraps too, such as width 4 at x = 60 with s =
        // 64.
        if (result.widths[i] + x >= s) {
            x = 0;
            y += height;
        }
        long lastPixel = static_cast<long>(y + height - 1) * s + (x + result.widths[i] - 1);
        if (y + height > s || x + result.widths[i] > s || lastPixel >= static_cast<long>(s) * s) {
            result.packed = false;
            break;
        }
        x += result.widths[i];
    }
    return result;
}

}  // namespace content
