// Text from a one-row strip of glyph pictures, found by scanning the strip's columns for
// ink in the order of a character string; drawn through a bitmap (opaque modes) or pixel
// by pixel with the strip's alpha. Alpha here is opacity: 255 shows the glyph.
#pragma once
#include <cstdint>

#include "platform/drawing.h"
#include "support/image.h"
#include "support/rect.h"
#include "wobject/wobject.h"

constexpr int WOBJECT_FONT_BITMAP = 0;
constexpr int WOBJECT_FONT_ALPHA = 1;

class WObjectFont : public WObject {
public:
    WObjectFont(Image* strip, const char* characters, int spacing, int spaceWidth, int mode = WOBJECT_FONT_ALPHA);
    WObjectFont(Image* colour, Image* alpha, const char* characters, int spacing, int spaceWidth,
                int mode = WOBJECT_FONT_ALPHA);
    ~WObjectFont() override;
    WObjectFont(const WObjectFont&) = delete;
    WObjectFont& operator=(const WObjectFont&) = delete;

    int CharacterWidth(unsigned char c) const;
    int TextWidth(const char* text) const;
    int Height() const;
    // Draw mode 0 lightens the destination by the glyph, 1 darkens it.
    void Draw(platform::DeviceContext dc, int x, int y, const char* text, int drawMode) const;
    // Alpha mode only (0 otherwise): the glyph over the destination by its opacity.
    int DrawBlended(platform::DeviceContext dc, int x, int y, const char* text) const;

    Image* strip = nullptr;
    int32_t glyphStart[256];
    int32_t glyphWidth[256];
    int32_t spacing = 0;
    int32_t spaceWidth = 0;
    int32_t mode = WOBJECT_FONT_ALPHA;
    int32_t width = 0;
    int32_t height = 0;
    platform::Bitmap bitmap = nullptr;

private:
    void Build(Image* source, const char* characters, int spacing, int spaceWidth, int mode);
    void Scan(const Image& image32, const char* characters);
    template <typename GlyphDraw> void ForEachGlyph(int x, const char* text, GlyphDraw draw) const;
};

// The grey of `alpha` (scaled to the colour image's size) becomes the colour image's fourth
// byte; the colour image ends up 32-bit. 1 on success.
int MergeAlpha(Image* colour, Image* alpha);
// Converts to 32-bit and sets the fourth byte from the first three
// (0.299 x byte 0 + 0.587 x byte 1 + 0.114 x byte 2, rounded). 1 on success.
int AlphaFromLuminance(Image* image);
void FillRectColour(platform::DeviceContext dc, const Rect& rect, uint8_t red, uint8_t green, uint8_t blue);
// The bitmap mode's posterising of one byte at byte column k and row r.
uint8_t PosterizeFontByte(uint8_t v, int32_t k, int32_t r);
