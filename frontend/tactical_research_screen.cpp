#include "frontend/tactical_research_screen.h"

#include "frontend/game_state.h"

// Leaves the icon light as the screen before set it.
const ChoiceMenuLayout tactical_research_layout = {
    0.0f,
    "menu.dat/3dicons/research.3ds",
    "Tactical Research",
    "Examine information about the game",
    {
        {"menu.dat/gameicon/male1.3ds", "menu.dat/gameicon/", false, 0.4f, ANIMATE_SPIN, 1.0f, "Character Browser",
         "See detailed information about all the characters", GAMESTATE_CHARACTERS},
        {"menu.dat/gameicon/gunp.3ds", "menu.dat/gameicon/", true, 0.7f, ANIMATE_TUMBLE_PULSE, 0.5f,
         "Weapon Information", "Vital information when selecting your weapon", GAMESTATE_WEAPONS},
        {"menu.dat/3dicons/a-right.3ds", "menu.dat/3dicons/", true, 1.0f, ANIMATE_SWAY_MINUS, 1.0f,
         "Arena Descriptions", "Get full information and tips on the arenas", GAMESTATE_ARENAS},
    },
};
