// Bitmap fonts: a picture of a row of glyphs, whose alpha marks the glyphs, becomes a
// texture atlas; text is drawn with it as screen-space rectangles.
#pragma once
#include <cstdint>

#include "engine/material.h"

class Image;
class RenderDevice;
class Texture;
struct ScreenRect;

// One per byte value. A width of 0 means the character is not in the font.
struct Glyph {
    float left = 0, top = 0, right = 0, bottom = 0;  // the atlas rectangle
    int32_t width = 0;                               // pixels
};

class Font {
public:
    // Not built; Build makes it usable.
    Font() = default;
    // The glyph picture from one file (its alpha marks the glyphs).
    Font(const char* imageFile, const char* characters, int32_t spaceWidth, int32_t spacing);
    // A colour picture plus a grey picture that becomes its alpha.
    Font(const char* colourFile, const char* alphaFile, const char* characters, int32_t spaceWidth, int32_t spacing);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Non-zero while the font is not built; callers test it after construction.
    uint32_t Failed() const { return notBuilt; }

    // Builds from the glyph picture, which is converted to 32 bits on the way. `characters`
    // are the characters the glyphs show, left to right.
    void Build(Image* image, const char* characters, int32_t spaceWidth, int32_t spacing);
    // The glyph area at alpha threshold `threshold` when the picture splits into exactly as
    // many glyphs as there are characters; 0 otherwise. Fills the glyph widths.
    int32_t ScanGlyphs(const Image* image, const char* characters, int32_t threshold);
    // Copies the glyphs into the atlas and sets their rectangles.
    bool PackGlyphs(const Image* image, Image* atlas, const char* characters, int32_t threshold);

    // 1, or 0 when the font is not built or the device or text is missing.
    int Draw(RenderDevice* device, float x, float y, const char* text);
    // At most 255 characters of the formatted text.
    int Printf(RenderDevice* device, int32_t x, int32_t y, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    float GetTextWidth(const char* text) const;
    // A translucent box behind one character (highlights). 1 when drawn or nothing to draw,
    // 0 when refused.
    int DrawGlyphBox(RenderDevice* device, float x, float y, const char* text, float alpha);
    // Software text into an image (the name tags). 1, or 0 when refused.
    int DrawIntoImage(Image* image, float x, float y, const char* text);

    Texture* atlas = nullptr;  // "Font", 4-4-4-4
    Material material;
    float scale = 1.0f;  // every drawn size is multiplied by it
    uint32_t notBuilt = 1;
    Glyph glyphs[256];
    int32_t spaceWidth = 0;   // pixels the space advances
    int32_t spacing = 0;      // pixels between glyphs
    int32_t glyphHeight = 0;  // the glyph picture's height
    ScreenRect* rect = nullptr;

private:
    void Release();
    // Walks the text as it is drawn: spaces, line breaks and the glyphs at their places.
    template <typename PlaceGlyph> void Lay(float x, float y, const char* text, PlaceGlyph place) const;
};

// Copies the grey levels of `alpha` (scaled to the colour picture's size when they
// differ) into the alpha bytes of `colour`, which becomes 32-bit.
bool MergeAlphaImage(Image* colour, Image* alpha);

// The material of Font::DrawGlyphBox.
extern constinit Material font_box_material;
