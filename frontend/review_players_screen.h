// The players that users created, one page each in the order of their score: nickname, full
// name, motto and the three match counters beside the player's model; a notice when there
// is none.
#pragma once
#include <cstdint>

#include "frontend/player_browser_screen.h"

class ReviewPlayersScreen : public PlayerBrowserScreen {
public:
    void Setup(RenderDevice* device) override;
    // 2001 for "Back", 2000 without a choice, -1 when an object is missing.
    int32_t Run(RenderDevice* device, Font* fontA, Font* fontB, Keyboard* keyboard) override;
};
