// The codes the front-end screens return and the application dispatches, and the play
// modes chosen on the play-now screen.
#pragma once
#include <cstdint>

enum GameState : int32_t {
    GAMESTATE_QUIT = -1,
    GAMESTATE_IDLE = 1,
    GAMESTATE_INTRO = 1000,
    GAMESTATE_BRENWICK_LOGO = 1001,
    GAMESTATE_ORMWOOD_LOGO = 1002,
    GAMESTATE_MAINMENU = 2000,
    GAMESTATE_STATISTICS = 2001,
    GAMESTATE_RESEARCH = 2002,
    GAMESTATE_CONFIG = 2003,
    GAMESTATE_PLAYNOW = 2004,
    GAMESTATE_KEYBOARD = 2030,
    GAMESTATE_REVIEW = 2100,
    GAMESTATE_TOPCOMPETITORS = 2101,
    GAMESTATE_TOPWEAPONS = 2102,
    GAMESTATE_CHARACTERS = 2300,
    GAMESTATE_WEAPONS = 2301,
    GAMESTATE_ARENAS = 2302,
    GAMESTATE_PLAYERSELECT = 2400,
    GAMESTATE_CREATEPLAYER = 2401,
    GAMESTATE_GAME = 5000,
};

enum PlayMode : int32_t {
    PLAYMODE_ARCADE = 0,
    PLAYMODE_CTF = 1,
    PLAYMODE_ASSASSIN = 2,
    PLAYMODE_ATTACK_DEFEND = 3,
    PLAYMODE_FREE_FOR_ALL = 4,
    PLAYMODE_MULTIPLAYER = 5,
};

// Set when a network match could not start; the play-now screen reports it, the
// application clears it before the main menu runs.
extern int32_t network_failed;
