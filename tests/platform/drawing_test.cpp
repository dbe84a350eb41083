// Block copies between memory surfaces: a block cut by either surface's edges changes exactly
// the pixels where it lands inside the destination from inside the source, each taken from
// its own place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drawing.h"

namespace {

using namespace platform;

// A colour of its own for each pixel of a surface, never black.
Colour Marked(int surface, int x, int y) {
    // x, y and the surface each set a component of their own, so a pixel taken from the wrong
    // place or surface shows. On the 10 by 8 surface the largest values are 40 + 9 * 7 = 103 and
    // 60 + 7 * 11 = 137, which fit a byte without wrapping.
    return MakeColour(uint8_t(40 + x * 7), uint8_t(60 + y * 11), uint8_t(surface));
}

// Owns a bitmap filled with its Marked colours and the context it is selected into, for as long as
// the object lives.
struct Surface {
    Surface(int w, int h, int mark) : width(w), height(h), bitmap(CreateCompatibleBitmap(w, h)) {
        dc = CreateCompatibleDC(nullptr);
        SelectBitmap(dc, bitmap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetPixel(dc, x, y, Marked(mark, x, y));
    }
    ~Surface() {
        // The bitmap is taken out of the context before either of them is deleted.
        SelectBitmap(dc, nullptr);
        DeleteDC(dc);
        DeleteBitmap(bitmap);
    }
    int width, height;
    Bitmap bitmap;
    DeviceContext dc;
};

TEST(BitBlt, ABlockCutByEitherSurfaceLandsInPlaceAndChangesNothingElse) {
    struct Case {
        const char* what;
        // The block's corner in the destination, its size, and its corner in the source; either
        // corner may be negative or past the edge.
        int x, y, width, height, sourceX, sourceY;
    } cases[] = {
        {"whole, inside both", 2, 1, 4, 3, 1, 1},
        {"cut by the destination's left edge", -3, 1, 6, 3, 0, 0},
        {"cut by the destination's top edge", 1, -2, 4, 5, 1, 0},
        {"cut by the destination's left and top edges", -2, -3, 7, 6, 0, 0},
        {"past the source's right edge", 1, 0, 9, 3, 2, 1},
        {"past the source's bottom edge", 0, 1, 3, 9, 1, 3},
        {"from left of and above the source", 1, 1, 5, 4, -2, -1},
        {"past the destination's right and bottom edges", 7, 5, 6, 6, 0, 0},
        {"past every edge", -4, -4, 30, 30, -3, -2},
        {"wholly outside the destination", 12, 1, 3, 3, 0, 0},
        {"wholly outside the source", 1, 1, 3, 3, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh surfaces for each case, so that no earlier copy can pass for this one's result.
        Surface to(10, 8, 1), from(6, 5, 2);
        // A block that lands wholly outside still has to report success.
        ASSERT_TRUE(BitBlt(to.dc, c.x, c.y, c.width, c.height, from.dc, c.sourceX, c.sourceY, SRCCOPY));
        int wrong = 0;
        for (int y = 0; y < to.height; ++y)
            for (int x = 0; x < to.width; ++x) {
                // The source pixel keeps its offset within the block even when the block is cut:
                // with x = -3 and sourceX = 0, destination column 0 takes source column 3, not 0.
                const int sx = c.sourceX + (x - c.x), sy = c.sourceY + (y - c.y);
                const bool inBlock = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
                const bool fromSource = sx >= 0 && sx < from.width && sy >= 0 && sy < from.height;
                // For "past every edge", columns 0 to 4 and rows 0 to 2 take source pixels from
                // 1,2 to 5,4; the rest keep their own marks.
                const Colour expected = inBlock && fromSource ? Marked(2, sx, sy) : Marked(1, x, y);
                const Colour got = GetBitmapPixel(to.bitmap, x, y);
                // wrong goes up for every mismatch, but only the first three are printed.
                if (got != expected && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << ", expected " << expected
                                  << (inBlock && fromSource
                                          ? " (the source's " + std::to_string(sx) + "," + std::to_string(sy) + ")"
                                          : " (left as it was)");
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
