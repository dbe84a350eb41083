// The two menu fonts: their pictures and the characters their glyphs show, in the order
// the glyphs stand in the picture. The bytes 0x10-0x16 and 0xC8-0xDD are glyphs without a
// printable character.
#pragma once
#include <cstdint>

class Font;

constexpr const char* MENU_FONT1_FILE = "menu.dat/menu/font1.tga";
constexpr const char* MENU_FONT2_FILE = "menu.dat/menu/font2.tga";
constexpr int32_t MENU_FONT1_SPACE = 8;
constexpr int32_t MENU_FONT2_SPACE = 4;
constexpr int32_t MENU_FONT_SPACING = -3;

// NUL-terminated glyph strings.
const char* MenuFont1Glyphs();
const char* MenuFont2Glyphs();

// Builds a menu font; null when its picture is missing or does not split into its glyphs.
Font* MakeMenuFont(int which);
