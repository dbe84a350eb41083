// The eight fonts of a match and the translucent rectangles behind its texts.
#pragma once
#include <cstdint>

class Font;
class GameLocal;
class RenderDevice;

enum FontId : int32_t {
    FONT_NONE = 0,  // a slot that is never filled
    FONT_NORMAL = 1,
    FONT_AMMO = 2,
    FONT_TIME = 3,
    FONT_MENU = 4,
    FONT_MENUHI = 5,
    FONT_MENUSMALL = 6,
    FONT_NORMAL1 = 7,
    FONT_BIGFONT = 8,
};

// Builds the fonts in their fixed order; the first that fails is logged ("[FONT_...] Failed")
// and ends the set-up with false, the fonts built so far kept.
bool SetupFonts(GameLocal* game, RenderDevice* device);
Font* GetFont(int32_t id);
void FreeFonts();
// The left edge that centres the text on x.
int32_t CentredOn(Font* font, float x, const char* text);

// A rectangle of the display in pixels: left and top inclusive, right and bottom exclusive.
struct TextBox {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return !(right > left && bottom > top); }
    bool Overlaps(const TextBox& o) const {
        return !Empty() && !o.Empty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};
// The cells a text drawn at (x, y) with the font's scale covers: its width (and the last
// glyph's cell past it), one glyph high.
TextBox TextBoxAt(const Font* font, float x, float y, const char* text);
bool DrawTranslucentRect(RenderDevice* device, float x, float y, float width, float height, float r, float g, float b);
