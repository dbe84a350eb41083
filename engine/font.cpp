/*
 * Builds a font by cutting a strip picture into glyphs at its transparent columns and packing them
 * into a square power-of-two atlas, then draws text from it. Build searches for a usable alpha
 * threshold with ScanGlyphs and hands the same one to PackGlyphs, which relies on the widths the
 * scan left in glyphs. Draw and DrawIntoImage share Lay, which decides where each glyph goes, and
 * differ only in what they do with it. The drawing methods refuse to work until Build has got
 * through all its steps.
 */
#include "engine/font.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/render_device.h"
#include "engine/screen_rect.h"
#include "engine/texture.h"
#include "engine/vertex.h"
#include "support/image.h"

constinit Material font_box_material;

namespace {
constexpr int32_t MAX_THRESHOLD = 254;
constexpr int32_t MAX_ATLAS_SIDE = 512;
constexpr float TEXT_DEPTH = 2.0f;
constexpr float BOX_DEPTH = 1.0f;
constexpr unsigned char SKIPPED_CHARACTER = 255;

// The largest alpha of one column of a 32-bit picture.
int32_t ColumnAlpha(const Image* image, int32_t column) {
    int32_t best = 0;
    // Starts at the alpha byte of the top pixel, so the picture must already have four bytes per
    // pixel. Stepping by the pitch copes with padded rows.
    const uint8_t* p = image->pixels + size_t(column) * 4 + 3;
    for (int32_t row = 0; row < image->height; ++row, p += image->pitch)
        if (*p > best) best = *p;
    return best;
}

size_t CharacterCount(const char* characters) { return std::strlen(characters); }
// Without the cast, bytes from 128 up would be negative indexes into glyphs wherever char is
// signed.
unsigned char CharacterAt(const char* characters, size_t i) { return static_cast<unsigned char>(characters[i]); }
}  // namespace

// Works in place on both pictures: the alpha picture may come back scaled and grey, even when the
// result is false.
bool MergeAlphaImage(Image* colour, Image* alpha) {
    if (!colour || !alpha || !colour->IsUsable() || !alpha->IsUsable()) return false;
    if (alpha->width != colour->width || alpha->height != colour->height) alpha->Scale(colour->width, colour->height);
    if (alpha->format != PIXEL_GRAY8) alpha->Convert(PIXEL_GRAY8);
    if (colour->format != PIXEL_ARGB8888) colour->Convert(PIXEL_ARGB8888);
    // Tested again after the conversions, because the copy below uses one pixel index for both
    // pictures and assumes one byte per pixel in one and four in the other.
    if (!colour->IsUsable() || !alpha->IsUsable() || alpha->format != PIXEL_GRAY8 || colour->format != PIXEL_ARGB8888 ||
        alpha->pixelCount != colour->pixelCount)
        return false;
    for (int32_t i = 0; i < colour->pixelCount; ++i) colour->pixels[size_t(i) * 4 + 3] = alpha->pixels[i];
    return true;
}

Font::Font(const char* imageFile, const char* characters, int32_t spaceWidth_, int32_t spacing_) {
    // The picture is needed only while Build copies its glyph pixels into the atlas. If it can't
    // be used, the font keeps its defaults and Failed() stays non-zero.
    Image* image = new Image(imageFile);
    if (image->IsUsable()) Build(image, characters, spaceWidth_, spacing_);
    delete image;
}

Font::Font(const char* colourFile, const char* alphaFile, const char* characters, int32_t spaceWidth_,
           int32_t spacing_) {
    Image* colour = new Image(colourFile);
    Image* alpha = new Image(alphaFile);
    if (colour->IsUsable() && alpha->IsUsable()) {
        MergeAlphaImage(colour, alpha);
        delete alpha;
        std::puts("Font: Doing Init.");
        Build(colour, characters, spaceWidth_, spacing_);
        delete colour;
    } else {
        delete colour;
        delete alpha;
        std::puts("Font: Bad stuff.");
    }
}

Font::~Font() { Release(); }

// Goes back to the unbuilt state. Nulling the pointers makes a repeated call harmless, as when
// Build fails and the destructor follows.
void Font::Release() {
    delete atlas;
    atlas = nullptr;
    delete rect;
    rect = nullptr;
    // The material is a member and outlives the atlas, so it must not keep pointing at the deleted
    // texture.
    material.texture = nullptr;
    notBuilt = 1;
}

void Font::Build(Image* image, const char* characters, int32_t spaceWidth_, int32_t spacing_) {
    // A second build starts over rather than keep a stale atlas.
    Release();
    spaceWidth = spaceWidth_;
    spacing = spacing_;
    scale = 1.0f;
    if (!image || !characters || !image->IsUsable()) return;
    glyphHeight = image->height;
    image->Convert(PIXEL_ARGB8888);
    if (!image->IsUsable() || image->format != PIXEL_ARGB8888) return;

    int32_t threshold = 1, area = 0;
    // Raises the threshold until faint pixels between glyphs count as gaps. If two glyphs are
    // joined by columns of alpha 3, they stay one glyph at thresholds 1 to 3 and separate at 4.
    for (; threshold <= MAX_THRESHOLD; ++threshold) {
        // ScanGlyphs adds to the widths, so what a failed attempt left must go first.
        for (Glyph& g : glyphs) g.width = 0;
        area = ScanGlyphs(image, characters, threshold);
        if (area) break;
    }
    if (!area) {
        std::puts("Font: Font unsuitable!");
        return;
    }

    // Allows a tenth more than the glyph area for the unused ends of rows. An area of 20000 gives
    // a side of 148 and so an atlas of 256; since sides from 512 up are refused, the atlas is at
    // most 512 wide.
    int32_t side = int32_t(std::sqrt(double(area) * 1.1));
    if (side >= MAX_ATLAS_SIDE) return;
    int32_t atlasSide = 2;
    while (atlasSide <= side) atlasSide *= 2;

    Image* packed = new Image(atlasSide, atlasSide, PIXEL_ARGB8888);
    if (!packed->IsUsable()) {
        delete packed;
        return;
    }
    // PackGlyphs skips faint pixels and leaves gaps, and these must be transparent in the atlas.
    std::memset(packed->pixels, 0, size_t(packed->pixelCount) * 4);
    if (!PackGlyphs(image, packed, characters, threshold)) {
        delete packed;
        return;
    }
    atlas = new Texture(*packed, "Font", PIXEL_ARGB4444, TEXTURE_FLAG_0);
    delete packed;
    if (!atlas->IsUsable()) {
        delete atlas;
        atlas = nullptr;
        return;
    }
    material.texture = atlas;
    material.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    rect = new ScreenRect(&material);
    // Cleared last, so that every early return above leaves the font marked as not built.
    notBuilt = 0;
}

int32_t Font::ScanGlyphs(const Image* image, const char* characters, int32_t threshold) {
    size_t n = CharacterCount(characters);
    size_t count = 0;
    int32_t area = 0;
    bool inGlyph = false;
    // A glyph opens at a column above the threshold and closes at the first one below it; a column
    // equal to the threshold continues a glyph but can't open one. The loop stops when every
    // character has its glyph, so whatever lies further right is ignored.
    for (int32_t column = 0; column < image->width && count < n; ++column) {
        int32_t m = ColumnAlpha(image, column);
        if (!inGlyph && m > threshold) inGlyph = true;
        if (!inGlyph) continue;
        if (m < threshold) {
            ++count;
            inGlyph = false;
        } else {
            area += image->height;
            // Widths add up per character, so `characters` must not name the same one twice.
            ++glyphs[CharacterAt(characters, count)].width;
        }
    }
    // A glyph still open at the right edge is not counted.
    return count == n ? area : 0;
}

bool Font::PackGlyphs(const Image* image, Image* target, const char* characters, int32_t threshold) {
    size_t n = CharacterCount(characters);
    const int32_t side = target->width;
    const int32_t height = image->height;
    int32_t x = 0, y = 0, startX = 0, startY = 0;
    size_t i = 0;
    bool inGlyph = false;
    // Only pixels with more than half the threshold are copied: at threshold 9, alpha 4 is dropped
    // and 5 is kept.
    const int32_t keep = threshold / 2;
    for (int32_t column = 0; column < image->width; ++column) {
        int32_t m = ColumnAlpha(image, column);
        if (!inGlyph && m > threshold) {
            inGlyph = true;
            // The scanned width tells in advance whether the glyph fits, so no glyph is split
            // between rows. In an atlas of 256, a glyph of width 6 at x 250 already moves to the
            // next row, because the sum may not reach the side.
            if (glyphs[CharacterAt(characters, i)].width + x >= side) {
                x = 0;
                y += height;
            }
            startX = x;
            startY = y;
        }
        if (!inGlyph) continue;
        if (m >= threshold) {
            // A column beyond the atlas would wrap into the next row or past the end.
            if (x >= side || y + height > target->height) {
                std::puts("Font: Overflow");
                return false;
            }
            for (int32_t row = 0; row < height; ++row) {
                const uint8_t* from = image->pixels + size_t(row) * image->pitch + size_t(column) * 4;
                uint8_t* to = target->pixels + size_t(y + row) * target->pitch + size_t(x) * 4;
                if (from[3] > keep) std::memcpy(to, from, 4);
            }
            ++x;
        } else {
            // The closing column completes the rectangle, with x one past the glyph's last column.
            // In an atlas of 256, a glyph of width 8 packed from x 10 gets left 11/256 and right
            // 18/256: left and top lie one texel inside, right and bottom on the outer edge.
            Glyph& g = glyphs[CharacterAt(characters, i)];
            const float s = float(side);
            g.left = float(startX + 1) / s;
            g.top = float(startY + 1) / s;
            g.right = float(x) / s;
            g.bottom = float(startY + height) / s;
            inGlyph = false;
            if (++i == n) return true;
        }
    }
    if (i == n) return true;
    std::puts("Font: Mismatch");
    return false;
}

template <typename PlaceGlyph> void Font::Lay(float x, float y, const char* text, PlaceGlyph place) const {
    float px = x, py = y;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c == ' ') {
            // The scaled space is cut to whole pixels: a width of 5 at scale 1.5 advances 7.
            px += float(int32_t(float(spaceWidth) * scale));
            continue;
        }
        if (*c == '\n') {
            px = x;
            py += float(glyphHeight);
            continue;
        }
        const Glyph& g = glyphs[*c];
        // Characters without a glyph are passed over and take no room.
        if (*c == SKIPPED_CHARACTER || g.width == 0) continue;
        float w = float(g.width) * scale;
        place(g, px, py, w, float(glyphHeight) * scale);
        px += w + float(spacing) * scale;
    }
}

int Font::Draw(RenderDevice* device, float x, float y, const char* text) {
    if (notBuilt || !device || !text || !rect) return 0;
    device->SetMaterial(&material);
    Lay(x, y, text, [&](const Glyph& g, float px, float py, float w, float h) {
        // One rectangle serves all glyphs, so its corners and texture coordinates must both be set
        // before each DrawRect.
        rect->SetCorners(px, py, px + w, py + h, TEXT_DEPTH);
        rect->SetTexCoords(g.left, g.top, g.right, g.bottom);
        device->DrawRect(rect);
    });
    return 1;
}

int Font::Printf(RenderDevice* device, int32_t x, int32_t y, const char* format, ...) {
    if (!format) return 0;
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return Draw(device, float(x), float(y), buffer);
}

// Includes the spacing after the last glyph: two glyphs of width 8 with spacing 1 give 18 at scale
// 1.
float Font::GetTextWidth(const char* text) const {
    if (!text) return 0;
    float width = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c == ' ')
            width += float(spaceWidth) * scale;
        else if (*c != SKIPPED_CHARACTER)
            width += float(glyphs[*c].width + spacing) * scale;
    }
    return width;
}

int Font::DrawGlyphBox(RenderDevice* device, float x, float y, const char* text, float alpha) {
    // Written as a negated comparison so that a NaN alpha is refused too.
    if (notBuilt || !device || !text || !(alpha > 0) || std::strlen(text) != 1) return 0;
    // All fonts share this material, so the box sets up its fields anew on each call.
    font_box_material.SetBlend(BLEND_SRC_ALPHA, BLEND_ONE);
    font_box_material.alpha = alpha;
    font_box_material.texture = nullptr;
    font_box_material.texture2 = nullptr;
    font_box_material.SetShadeMode(2);
    font_box_material.SetTransparency(1);
    font_box_material.SetColour(0.6f, 0.6f, 1.0f);
    font_box_material.r2 = font_box_material.g2 = font_box_material.b2 = 1.0f;
    font_box_material.flags |= MATERIAL_TWO_SIDED;

    unsigned char c = static_cast<unsigned char>(text[0]);
    if (c == '\n' || c == ' ' || c == SKIPPED_CHARACTER || glyphs[c].width == 0) return 1;
    // The box is inset by 2 pixels on each side: a glyph of width 12 at x 100 and scale 1 gets a
    // box from 102 to 110.
    float x1 = x + 2, y1 = y + 2;
    float x2 = x + float(glyphs[c].width) * scale - 2, y2 = y + float(glyphHeight) * scale - 2;
    Vertex corners[4];
    const float at[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (int i = 0; i < 4; ++i) {
        corners[i] = Vertex();
        corners[i].position = {at[i][0], at[i][1], BOX_DEPTH};
        corners[i].SetColour(0.7f * alpha, 0.7f * alpha, alpha, alpha);
    }
    // Switched off for this one polygon and set to 1 afterwards, whatever it was before the call.
    device->SetState(STATE_DEPTH, 0);
    device->SetMaterial(&font_box_material);
    device->DrawPolygon(corners, 4);
    device->SetState(STATE_DEPTH, 1);
    return 1;
}

int Font::DrawIntoImage(Image* image, float x, float y, const char* text) {
    if (notBuilt || !image || !text || !atlas) return 0;
    Lay(x, y, text, [&](const Glyph& g, float px, float py, float w, float h) {
        // Undoes the division in PackGlyphs. The atlas side is a power of two, so the way there
        // and back is exact and the cut to integers loses nothing while the texture keeps its
        // packed size.
        Rect cut(int32_t(g.left * float(atlas->width)), int32_t(g.top * float(atlas->height)),
                 int32_t(g.right * float(atlas->width)), int32_t(g.bottom * float(atlas->height)));
        // The cropped piece belongs to this lambda, which deletes it after copying; a null piece
        // skips just this glyph.
        Image* piece = atlas->Crop(cut);
        if (!piece) return;
        int32_t targetWidth = int32_t(w), targetHeight = int32_t(h);
        if (piece->width != targetWidth || piece->height != targetHeight) piece->Scale(targetWidth, targetHeight);
        // The atlas takes the device's format once uploaded; tiling copies only between
        // equal formats or two 16-bit ones.
        if (piece->format != image->format && !(piece->bytesPerPixel == 2 && image->bytesPerPixel == 2))
            piece->Convert(image->format);
        int32_t left = int32_t(px), top = int32_t(py);
        // The target rectangle has the size the piece was scaled to, so the tiling lays it down
        // once.
        image->FillTiled(Rect(left, top, left + targetWidth, top + targetHeight), piece);
        delete piece;
    });
    return 1;
}
