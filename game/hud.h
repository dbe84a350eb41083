// The head-up display's pieces, drawn by the match frame in its fixed order.
#pragma once
#include <cstdint>
#include <vector>

#include "game/match_fonts.h"

class GameLocal;
struct ScreenRect;

// The ammunition box's top-left corner, as offsets from the display's right and bottom
// edges, and its size; the aiming mark's centre lies this far above the display's centre.
constexpr int32_t AMMO_BOX_FROM_RIGHT = 106, AMMO_BOX_FROM_BOTTOM = 174;
constexpr int32_t AMMO_BOX_WIDTH = 101, AMMO_BOX_HEIGHT = 169;
constexpr int32_t AIM_MARK_RAISE = 40, AIM_MARK_SIZE = 32;

// Step 14: the gun's scene over the level and the aiming mark.
void DrawFirstPersonLayer(GameLocal* game);
// Step 15: the out-of-ammunition blink, CO2 meter, flag icons and the box's pictures.
void DrawAmmoBox(GameLocal* game);
// Step 17: ticker, scoreboard, ammunition and match clock; the clock decides `timeUp` and
// the Attack And Defend timer `defendOver`.
void DrawMatchStatus(GameLocal* game);
// Step 18: suicide prompt expiry, rules panel, then the prompt or the centre texts.
void DrawCentreTexts(GameLocal* game);
// The end texts, right after the level while the match is over.
void DrawEndTexts(GameLocal* game);
void LayoutCo2Meter(GameLocal* game, ScreenRect* meter, float level);
// Minutes and seconds the clock shows, and the defence time left.
void ClockShown(const GameLocal* game, uint32_t now, int32_t& minutes, int32_t& seconds);
void DefenceShown(const GameLocal* game, uint32_t now, int32_t& minutes, int32_t& seconds);
// Where a centre line of `width` x `height` pixels goes that the layout puts at `place`:
// there while it lies on the display and on no box of `clear`; otherwise at the nearest place
// (fewest pixels across and down together) that lies on the display and keeps CLEAR_GAP
// pixels from every box. Where there is none, the layout's place.
struct TextPlace {
    int32_t x, y;
};
constexpr float CLEAR_GAP = 4;
TextPlace NearestClearPlace(TextPlace place, float width, float height, const std::vector<TextBox>& clear,
                            float displayWidth, float displayHeight);
// The four rule lines of a game type.
const char* const* RuleLines(int32_t gameType);
