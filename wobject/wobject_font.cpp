/*
 * Turns a strip picture of glyphs into a font and draws text with it. Build clones the strip,
 * makes sure it has alpha, and lets Scan find each glyph's start column and width from the blank
 * columns between them. Depending on the mode it then keeps either a posterized bitmap, drawn with
 * raster operations, or the 32-bit strip, drawn pixel by pixel. Measuring and drawing use the same
 * two glyph tables, indexed by character code.
 */
#include "wobject/wobject_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "wobject/wobject_bitmap.h"

namespace {
// Scan compares this with a column's highest alpha, while Draw compares it with the sum of a
// pixel's three colour bytes.
constexpr int INK_THRESHOLD = 20;
constexpr int BLEND_THRESHOLD = 16;

bool HasAlpha(int32_t format) {
    return format == PIXEL_ARGB1555 || format == PIXEL_ARGB4444 || format == PIXEL_ARGB8888;
}
}  // namespace

// Reduces a byte to a few levels of the form 2^n - 1. The bands 151 to 190 and 71 to 100 are
// dithered between two levels by the parity of byte index plus row: 160 at byte 4 of row 1 becomes
// 255, and at byte 5 it becomes 127. The tests run from the highest value down, so each relies on
// the ones before it.
uint8_t PosterizeFontByte(uint8_t v, int32_t k, int32_t r) {
    bool odd = ((k + r) & 1) != 0;
    if (v >= 191) return 255;
    if (v >= 151) return odd ? 255 : 127;
    if (v > 100) return 127;
    if (v >= 71) return odd ? 127 : 63;
    if (v > 45) return 63;
    if (v > 25) return 31;
    if (v > 12) return 15;
    if (v > 7) return 7;
    if (v >= 4) return 3;
    if (v >= 2) return 1;
    return 0;
}

// Converts the image in place and overwrites its alpha with a weighted sum of the colour bytes.
// Black gets 0 and white 255, so bright glyphs on a black ground count as ink in Scan.
int AlphaFromLuminance(Image* image) {
    if (!image || !image->IsUsable()) return 0;
    image->Convert(PIXEL_ARGB8888);
    if (!image->IsUsable() || image->format != PIXEL_ARGB8888) return 0;
    for (int32_t i = 0; i < image->pixelCount; ++i) {
        uint8_t* p = image->pixels + size_t(i) * 4;
        p[3] = uint8_t(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
    }
    return 1;
}

// Changes both images: alpha is scaled to the colour image's size and made grey, and colour
// becomes 32-bit with its alpha replaced.
int MergeAlpha(Image* colour, Image* alpha) {
    if (!colour || !colour->IsUsable() || !alpha || !alpha->IsUsable()) return 0;
    if (alpha->width != colour->width || alpha->height != colour->height) alpha->Scale(colour->width, colour->height);
    alpha->Convert(PIXEL_GRAY8);
    colour->Convert(PIXEL_ARGB8888);
    // Scale and Convert may have failed, and the loop uses one index for both pixel arrays, so
    // formats and pixel counts must match first.
    if (!alpha->IsUsable() || !colour->IsUsable() || alpha->format != PIXEL_GRAY8 || colour->format != PIXEL_ARGB8888 ||
        alpha->pixelCount != colour->pixelCount)
        return 0;
    for (int32_t i = 0; i < colour->pixelCount; ++i) colour->pixels[size_t(i) * 4 + 3] = alpha->pixels[i];
    return 1;
}

void FillRectColour(platform::DeviceContext dc, const Rect& rect, uint8_t red, uint8_t green, uint8_t blue) {
    if (!dc) return;
    platform::FillRect(dc, rect.x1, rect.y1, rect.x2, rect.y2, platform::MakeColour(red, green, blue));
}

WObjectFont::WObjectFont(Image* source, const char* characters, int spacingValue, int spaceWidthValue, int modeValue) {
    Build(source, characters, spacingValue, spaceWidthValue, modeValue);
}

WObjectFont::WObjectFont(Image* colour, Image* alpha, const char* characters, int spacingValue, int spaceWidthValue,
                         int modeValue) {
    // The tables are filled here as well as in Build because the early returns below never reach
    // it. A start of -1 means the character has no glyph.
    std::fill(std::begin(glyphStart), std::end(glyphStart), -1);
    std::fill(std::begin(glyphWidth), std::end(glyphWidth), 0);
    status = WOBJECT_FAILED;
    // Testing for the library before MergeAlpha keeps both images unchanged when there is none.
    if (!GetLibraryInstance()) {
        status = WOBJECT_NO_LIBRARY;
        return;
    }
    if (!MergeAlpha(colour, alpha)) return;
    Build(colour, characters, spacingValue, spaceWidthValue, modeValue);
}

WObjectFont::~WObjectFont() {
    // A font holds a strip in alpha mode or a bitmap in bitmap mode, not both.
    delete strip;
    platform::DeleteBitmap(bitmap);
}

void WObjectFont::Build(Image* source, const char* characters, int spacingValue, int spaceWidthValue, int modeValue) {
    std::fill(std::begin(glyphStart), std::end(glyphStart), -1);
    std::fill(std::begin(glyphWidth), std::end(glyphWidth), 0);
    spacing = spacingValue;
    spaceWidth = spaceWidthValue;
    mode = modeValue;
    status = WOBJECT_FAILED;
    if (!GetLibraryInstance()) {
        status = WOBJECT_NO_LIBRARY;
        return;
    }
    if (!source || !source->IsUsable() || !characters || (mode != WOBJECT_FONT_BITMAP && mode != WOBJECT_FONT_ALPHA))
        return;
    // All conversions are made on this clone, so the source passed to Build keeps its format and
    // pixels.
    std::unique_ptr<Image> clone(source->Clone());
    if (!clone) return;
    width = clone->width;
    height = clone->height;
    if (!HasAlpha(clone->format)) {
        if (!AlphaFromLuminance(clone.get())) return;
    } else {
        clone->Convert(PIXEL_ARGB8888);
    }
    if (!clone->IsUsable() || clone->format != PIXEL_ARGB8888 || width < 1 || height < 1) return;
    // Scan reads the alpha byte, so it has to run before the conversion to 24-bit below drops it.
    Scan(*clone, characters);
    if (mode == WOBJECT_FONT_ALPHA) {
        // Ownership passes from the local pointer to the font, whose destructor deletes the strip.
        strip = clone.release();
        status = WOBJECT_OK;
        return;
    }
    clone->Convert(PIXEL_RGB888);
    if (!clone->IsUsable() || clone->format != PIXEL_RGB888) return;
    int32_t rowBytes = width * 3;
    for (int32_t r = 0; r < height; ++r)
        for (int32_t k = 0; k < rowBytes; ++k) {
            uint8_t& v = clone->pixels[size_t(r) * size_t(rowBytes) + size_t(k)];
            v = PosterizeFontByte(v, k, r);
        }
    bitmap = platform::CreateCompatibleBitmap(width, height);
    if (!bitmap) return;
    platform::DeviceContext display = platform::CreateDisplayDC();
    bool written = WriteImageToBitmap(display, bitmap, *clone);
    platform::DeleteDC(display);
    if (written) status = WOBJECT_OK;
}

// Assigns the runs of inked columns, left to right, to the characters in their given order. A run
// opens above the threshold and closes below it, so a column of exactly 20 changes nothing: column
// maxima 0, 90, 120, 20, 0 give start 1 and width 3. Glyphs that touch are taken as one and shift
// the characters after them. If a character is listed twice, the later run replaces the earlier
// one.
void WObjectFont::Scan(const Image& image, const char* characters) {
    const unsigned char* next = reinterpret_cast<const unsigned char*>(characters);
    bool open = false;
    int32_t start = 0;
    auto close = [&](int32_t column) {
        open = false;
        int32_t w = column - start;
        glyphWidth[*next] = w;
        // A narrower blip is a speck, not a glyph: the same character is looked for again.
        if (w > 1) ++next;
    };
    // The scan also stops when the characters run out, so further ink in the strip is ignored.
    for (int32_t x = 0; x < image.width && *next; ++x) {
        int maxAlpha = 0;
        for (int32_t y = 0; y < image.height; ++y)
            maxAlpha = std::max<int>(maxAlpha, image.pixels[(size_t(y) * size_t(image.width) + size_t(x)) * 4 + 3]);
        if (!open && maxAlpha > INK_THRESHOLD) {
            open = true;
            start = x;
            glyphStart[*next] = x;
        } else if (open && maxAlpha < INK_THRESHOLD) {
            close(x);
        }
    }
    // A glyph still open at the strip's right edge ends there rather than being lost.
    if (open && *next) close(image.width);
    // A speck with nothing after it was never a glyph.
    if (*next && glyphStart[*next] >= 0 && glyphWidth[*next] <= 1) {
        glyphStart[*next] = -1;
        glyphWidth[*next] = 0;
    }
}

// The spacing is added after each glyph but not after a space, and a character without a glyph
// takes no room.
int WObjectFont::CharacterWidth(unsigned char c) const {
    if (status != WOBJECT_OK) return 0;
    if (c == ' ') return spaceWidth;
    if (glyphStart[c] < 0) return 0;
    return glyphWidth[c] + spacing;
}

// The sum includes the spacing after the last glyph. With glyphs 8 and 7 wide, spacing 1 and a
// space of 6, "A B" measures 9 + 6 + 8 = 23.
int WObjectFont::TextWidth(const char* text) const {
    int sum = 0;
    for (const char* p = text; p && *p; ++p) sum += CharacterWidth(static_cast<unsigned char>(*p));
    return sum;
}

int WObjectFont::Height() const { return status == WOBJECT_OK ? height : 0; }

// Calls draw with the pen position, the glyph's column in the strip and its width. The pen must
// advance exactly as CharacterWidth counts, or drawn text would no longer match TextWidth.
template <typename GlyphDraw> void WObjectFont::ForEachGlyph(int x, const char* text, GlyphDraw draw) const {
    for (const char* p = text; p && *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == ' ') {
            x += spaceWidth;
            continue;
        }
        if (glyphStart[c] < 0) continue;
        draw(x, glyphStart[c], glyphWidth[c]);
        x += glyphWidth[c] + spacing;
    }
}

void WObjectFont::Draw(platform::DeviceContext dc, int x, int y, const char* text, int drawMode) const {
    if (status != WOBJECT_OK || !dc || !text) return;
    if (mode == WOBJECT_FONT_BITMAP) {
        platform::DeviceContext memory = platform::CreateCompatibleDC(dc);
        platform::Bitmap old = platform::SelectBitmap(memory, bitmap);
        ForEachGlyph(x, text, [&](int gx, int start, int w) {
            if (drawMode == 0) {
                // SRCPAINT ORs the glyph onto the destination, so the black ground of the strip
                // leaves it unchanged.
                platform::BitBlt(dc, gx, y, w, height, memory, start, 0, platform::SRCPAINT);
            } else {
                // Inverting the destination and then taking NOT (source OR destination) leaves
                // destination AND NOT source. White glyph bits clear the destination to black, and
                // black ones restore it: 200 under a glyph byte of 127 becomes 128.
                platform::BitBlt(dc, gx, y, w, height, memory, start, 0, platform::DSTINVERT);
                platform::BitBlt(dc, gx, y, w, height, memory, start, 0, platform::NOTSRCERASE);
            }
        });
        platform::SelectBitmap(memory, old);
        platform::DeleteDC(memory);
        return;
    }
    ForEachGlyph(x, text, [&](int gx, int start, int w) {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < w; ++column) {
                const uint8_t* g = strip->pixels + (size_t(row) * size_t(width) + size_t(start + column)) * 4;
                if (g[0] + g[1] + g[2] <= INK_THRESHOLD) continue;
                platform::Colour d = platform::GetPixel(dc, gx + column, y + row);
                // GetPixel gives this value for a point outside the clipping region, where there
                // is no colour to combine with.
                if (d == platform::CLR_INVALID) continue;
                // Glyph bytes are blue, green, red.
                int rgb[3] = {platform::RedOf(d), platform::GreenOf(d), platform::BlueOf(d)};
                int glyph[3] = {g[2], g[1], g[0]};
                for (int i = 0; i < 3; ++i)
                    rgb[i] = drawMode == 0 ? std::min(255, rgb[i] + glyph[i]) : std::max(0, rgb[i] - glyph[i]);
                platform::SetPixel(dc, gx + column, y + row,
                                   platform::MakeColour(uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2])));
            }
    });
}

// Works only in alpha mode, since a bitmap font keeps no strip to read alpha from; the return
// value tells the caller whether drawing was attempted.
int WObjectFont::DrawBlended(platform::DeviceContext dc, int x, int y, const char* text) const {
    if (status != WOBJECT_OK || mode != WOBJECT_FONT_ALPHA || !dc || !text) return 0;
    ForEachGlyph(x, text, [&](int gx, int start, int w) {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < w; ++column) {
                const uint8_t* g = strip->pixels + (size_t(row) * size_t(width) + size_t(start + column)) * 4;
                int a = g[3];
                if (a <= BLEND_THRESHOLD) continue;
                platform::Colour d = platform::GetPixel(dc, gx + column, y + row);
                if (d == platform::CLR_INVALID) continue;
                // Dividing by 256 keeps the result within a byte, but full alpha still leaves
                // 1/256 of the destination: glyph 255 over 0 at alpha 255 gives 254. At alpha 128,
                // glyph 200 over 100 gives 150.
                auto mix = [a](int dest, int glyph) { return uint8_t((dest * (256 - a) + glyph * a) / 256); };
                platform::SetPixel(dc, gx + column, y + row,
                                   platform::MakeColour(mix(platform::RedOf(d), g[2]), mix(platform::GreenOf(d), g[1]),
                                                        mix(platform::BlueOf(d), g[0])));
            }
    });
    return 1;
}
