/*
 * Keeps a match's fonts in one table of slots and supplies the measuring and backing rectangles
 * its texts need. SetupFonts fills the slots from a list of specifications, GetFont lends out
 * pointers that the slots still own, and FreeFonts empties them. Running SetupFonts again replaces
 * the fonts, so pointers fetched earlier must not be used after it or after FreeFonts.
 */
#include "game/match_fonts.h"

#include <string>

#include "engine/font.h"
#include "engine/material.h"
#include "engine/render_device.h"
#include "engine/texture.h"
#include "engine/vertex.h"
#include "game/game_local.h"
#include "game/log.h"
#include "menulib/menu_fonts.h"

namespace {

// Indexed by FontId; slot 0 stays null.
Font* font_slots[9] = {};
// Shared by all the rectangles and set up afresh for each; being static, it outlives the call that
// hands its address to the device.
Material hud_material;

// Both ends are included. `last` must be below the largest char value, or the loop could not end.
std::string Range(char first, char last) {
    std::string s;
    for (char c = first; c <= last; ++c) s += c;
    return s;
}

// Takes ints because a value such as 0x9C does not fit a signed char without the cast.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

// One font to build: `id` picks its slot, and `logName` is the whole text logged on failure.
struct FontSpec {
    int32_t id;
    const char* logName;
    const char* colour;
    const char* alpha;  // null: one picture
    std::string glyphs;
    int32_t space, spacing;
};

}  // namespace

bool SetupFonts(GameLocal* game, RenderDevice* device) {
    const std::string alnum = Range('A', 'Z') + Range('a', 'z') + Range('0', '9');
    const std::string menu = Range('A', 'Z') + Range('a', 'z') + "1234567890.!?";
    const FontSpec specs[] = {
        {FONT_NORMAL, "[FONT_NORMAL] Failed", "bitmaps.dat/fonts/normal.jpg", "bitmaps.dat/fonts/normala.jpg",
         alnum + "!'#@$" + Bytes({0x9C}) + "%&/()=+'-" + Bytes({0x8F, 0x8E, 0x99, 0x86, 0x84, 0x94}) + "^*,.;:<>|" +
             Bytes({0xCF}),
         8, 0},
        {FONT_AMMO, "[FONT_AMMO] Failed", "bitmaps.dat/fonts/afontA.tga", "bitmaps.dat/fonts/afont.tga", "1234567890",
         8, 1},
        {FONT_MENU, "[FONT_MENU] Failed", "bitmaps.dat/bitmaps/menu/budhand.jpg",
         "bitmaps.dat/bitmaps/menu/budhand.jpg", menu, 16, 0},
        {FONT_MENUHI, "[FONT_MENUHI] Failed", "bitmaps.dat/bitmaps/menu/budhand.jpg",
         "bitmaps.dat/bitmaps/menu/budhand.jpg", menu, 16, 0},
        {FONT_MENUSMALL, "[FONT_MENUSMALL] Failed", "bitmaps.dat/bitmaps/menu/budhand1.jpg",
         "bitmaps.dat/bitmaps/menu/budhand1.jpg", menu, 8, 0},
        {FONT_TIME, "[FONT_TIME] Failed", "bitmaps.dat/fonts/timefont.tga", "bitmaps.dat/fonts/timefont.tga",
         "1234567890:", 8, 1},
        {FONT_NORMAL1, "[FONT_NORMAL1] Failed", MENU_FONT2_FILE, nullptr, MenuFont2Glyphs(), MENU_FONT2_SPACE,
         MENU_FONT_SPACING},
        {FONT_BIGFONT, "[FONT_BIGFONT] Failed", "bitmaps.dat/fonts/bigfont2.tga", nullptr,
         Range('A', 'Z') + Range('0', '9') + "!?.,:" + Bytes({0x10, 0x11, 0x12}), 20, 0},
    };
    for (const FontSpec& spec : specs) {
        delete font_slots[spec.id];
        Font* font = spec.alpha ? new Font(spec.colour, spec.alpha, spec.glyphs.c_str(), spec.space, spec.spacing)
                                : new Font(spec.colour, spec.glyphs.c_str(), spec.space, spec.spacing);
        // Stored before the check, so a font that failed still belongs to its slot and is deleted
        // by FreeFonts or the next set-up.
        font_slots[spec.id] = font;
        if (font->Failed()) {
            if (game && game->log) game->log->Printf("%s", spec.logName);
            return false;
        }
    }
    if (device)
        for (int32_t id : {FONT_NORMAL, FONT_AMMO, FONT_MENU, FONT_MENUHI, FONT_TIME, FONT_NORMAL1, FONT_BIGFONT})
            if (font_slots[id] && font_slots[id]->atlas) font_slots[id]->atlas->Upload(device);
    return true;
}

// Ids outside the table fall back to the normal font, so 12 gives slot 1, while 0 gives null. Any
// slot is null before it is filled.
Font* GetFont(int32_t id) {
    if (id == 0) return font_slots[0];
    if (id >= 2 && id <= 8) return font_slots[id];
    return font_slots[FONT_NORMAL];
}

void FreeFonts() {
    for (Font*& font : font_slots) {
        delete font;
        // Cleared so that a later SetupFonts, which deletes the slot's old font first, does not
        // free it twice.
        font = nullptr;
    }
}

bool DrawTranslucentRect(RenderDevice* device, float x, float y, float w, float h, float r, float g, float b) {
    if (!device) return true;
    // These factors add the colour, weighted by its alpha, to the picture behind, so a rectangle
    // brightens and black leaves no mark.
    hud_material.SetBlend(BLEND_SRC_ALPHA, BLEND_ONE);
    hud_material.alpha = 0.5f;
    hud_material.texture = nullptr;
    hud_material.SetShadeMode(2);
    hud_material.SetTransparency(1);
    hud_material.SetColour(r, g, b);
    hud_material.r2 = hud_material.g2 = hud_material.b2 = 1;
    hud_material.flags |= MATERIAL_TWO_SIDED;
    device->SetState(STATE_DEPTH, 0);
    Vertex v[4];
    const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
    for (int32_t i = 0; i < 4; ++i) {
        v[i].position = {xs[i], ys[i], 1.0f};
        // Corner 2 is the bottom right; at half colour it shades the rectangle, a red of 0.8
        // falling to 0.4 there.
        float k = i == 2 ? 0.5f : 1.0f;
        v[i].SetColour(r * k, g * k, b * k, 0.5f);
    }
    device->SetMaterial(&hud_material);
    device->DrawPolygon(v, 4);
    // Depth is set to 1 whatever it was before, so a caller drawing with it off must switch it off
    // again.
    device->SetState(STATE_DEPTH, 1);
    return true;
}

// The cast drops the fraction: x = 320 and a width of 101 give 269.5, hence 269. The font must not
// be null here.
int32_t CentredOn(Font* font, float x, const char* text) { return int32_t(x - font->GetTextWidth(text) * 0.5f); }

TextBox TextBoxAt(const Font* font, float x, float y, const char* text) {
    if (!font || !text || !*text) return {};
    // A font that draws its glyphs closer than their widths ends with its last glyph's cell
    // that much past the advance its width counts.
    const float overhang = font->spacing < 0 ? float(-font->spacing) * font->scale : 0;
    // With spacing -2 and scale 1.5 the overhang is 3 pixels, so a text at x = 10 with a width of
    // 60 ends at 73.
    return {x, y, x + font->GetTextWidth(text) + overhang, y + float(font->glyphHeight) * font->scale};
}
