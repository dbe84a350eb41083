/*
 * Supplies the data of the statistics menu: its heading texts and three entries, each with an
 * arrow model, two texts and a game state.
 */
#include "frontend/statistics_screen.h"

#include "frontend/game_state.h"

// The extern declaration in the header makes this const object visible outside this file; without
// it, it would be local.
const ChoiceMenuLayout statistics_layout = {
    STATISTICS_ICON_LIGHT,
    "menu.dat/3dicons/stats.3ds",
    "Statistics",
    "How well are you doing?",
    {
        {"menu.dat/3dicons/a-right.3ds", "menu.dat/3dicons/", true, 1.1f, ANIMATE_SWAY_MINUS, 1.0f,
         "Review Human Players", "See how your characters are doing", GAMESTATE_REVIEW},
        {"menu.dat/3dicons/a-right.3ds", "menu.dat/3dicons/", true, 1.1f, ANIMATE_SWAY_MINUS, 1.0f,
         "Top 10 Competitors", "Check out the best scoring Tavrinel!", GAMESTATE_TOPCOMPETITORS},
        {"menu.dat/3dicons/a-right.3ds", "menu.dat/3dicons/", true, 1.1f, ANIMATE_SWAY_MINUS, 1.0f, "Top 5 Weapons",
         "Check out the top 5 weapons", GAMESTATE_TOPWEAPONS},
    },
};
