/*
 * Builds the two menu fonts, giving each a font file and a string that lists its characters in a
 * fixed order.
 */
#include "menulib/menu_fonts.h"

#include <string>

#include "engine/font.h"

namespace {

// The control bytes 0x10 to 0x16 count as characters too; none is zero, so c_str does not cut the
// list short.
std::string GlyphString(const char* punctuation, const char* between) {
    std::string s;
    for (char c = 'A'; c <= 'Z'; ++c) s += c;
    for (char c = 'a'; c <= 'z'; ++c) s += c;
    for (char c = '0'; c <= '9'; ++c) s += c;
    s += punctuation;
    for (int b = 0x10; b <= 0x16; ++b) s += char(b);
    s += between;
    for (int b = 0xC8; b <= 0xDD; ++b) s += char(b);
    return s;
}

}  // namespace

const char* MenuFont1Glyphs() {
    // Static, so the returned pointer stays valid after the call.
    static const std::string glyphs = GlyphString("!?',.:", "");
    return glyphs.c_str();
}

const char* MenuFont2Glyphs() {
    static const std::string glyphs = GlyphString("!?.,:", "-'|");
    return glyphs.c_str();
}

// Any value but 1 picks the second font. The caller owns the result, which is null on failure.
Font* MakeMenuFont(int which) {
    Font* font = which == 1 ? new Font(MENU_FONT1_FILE, MenuFont1Glyphs(), MENU_FONT1_SPACE, MENU_FONT_SPACING)
                            : new Font(MENU_FONT2_FILE, MenuFont2Glyphs(), MENU_FONT2_SPACE, MENU_FONT_SPACING);
    if (font->Failed()) {
        delete font;
        return nullptr;
    }
    return font;
}
