// The built-in characters, one page each in the order of their score: nickname, personal
// data, ratings and description beside the character's turning model. Human players are
// left out.
#pragma once
#include <cstdint>

#include "frontend/player_browser_screen.h"

class CharacterBrowserScreen : public PlayerBrowserScreen {
public:
    void Setup(RenderDevice* device) override;
    // 2002 for "Back", 1 without a choice, -1 when an object is missing.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
};
