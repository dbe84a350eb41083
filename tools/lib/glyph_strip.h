// The rule by which the game's bitmap font finds its glyphs in a font picture: columns whose
// largest alpha rises above a threshold start a glyph, a column below it ends the glyph; the
// first threshold from 1 up that yields exactly as many glyphs as the character string has
// wins, and the glyphs are then packed into the smallest power-of-two square atlas. The builder
// checks its font pictures against it, and so does the content check.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct GlyphStripResult {
    int threshold = 0;        // 0: no threshold gives the glyph count
    int area = 0;             // glyph columns x picture height
    int atlasSide = 0;        // side of the packed atlas, 0 when not built
    bool packed = false;      // every glyph fits the atlas
    std::vector<int> widths;  // per glyph in string order
    std::vector<int> starts;  // first column of each glyph in the picture
};

// `alpha` holds width x height bytes, rows top first. `glyphCount` is the length of the
// character string.
GlyphStripResult AnalyseGlyphStrip(const std::vector<uint8_t>& alpha, int width, int height, int glyphCount);

}  // namespace content
