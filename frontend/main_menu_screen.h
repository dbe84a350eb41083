// The hub of the front end: four menu lines with chrome icons, "Surrender", and the credit
// block. Left idle it goes back to the intro.
#pragma once
#include <cstdint>

#include "menulib/menu_screen.h"

class Texture;

constexpr int32_t MAIN_MENU_LINES = 4;
// Where the Surrender icon comes to rest, in the 640 x 480 game space.
constexpr int32_t SURRENDER_ICON_X = 585, SURRENDER_ICON_Y = 40;
// Where the icon of menu line 0 to 3 ("Play Now", "Statistics", "Tactical Research",
// "Configuration") comes to rest.
constexpr int32_t MainMenuIconX(int32_t line) { return 240 - 30 * line; }
constexpr int32_t MainMenuIconY(int32_t line) { return 115 + 60 * line; }

// The credit block: five centred rows of up to three pairs of a role heading (ending in a
// blank) and the names credited for it. Within a row a pair that another follows ends its
// names with a blank, so that the next heading does not run into them.
struct CreditPair {
    const char* heading;
    const char* names;
};
struct CreditRow {
    int32_t y;
    CreditPair pairs[3];
};
constexpr int32_t MAIN_MENU_CREDIT_ROWS = 5;
extern const CreditRow MAIN_MENU_CREDITS[MAIN_MENU_CREDIT_ROWS];

class MainMenuScreen : public MenuScreen {
public:
    void Setup(RenderDevice* device) override;
    // 2004, 2001, 2002, 2003 or -1 as chosen; 1000 without a choice.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
    void Release(RenderDevice* device) override;

    Texture* environment = nullptr;
    Icon3D* menuIcons[MAIN_MENU_LINES] = {};
    Icon3D* surrenderIcon = nullptr;
    // Loaded and launched, never drawn.
    FlyingImage* titleMark = nullptr;
};
