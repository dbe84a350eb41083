// The launch of one match from the front end: music switch, the match object, the match
// parameters by play mode, the match itself and the hand-back to the menus.
#pragma once
#include <cstdint>

#include "game/match_types.h"

struct FrontEnd;
class GameLocal;
struct NetLaunch;

struct MatchParameters {
    int32_t level = -1;  // -1: the arena position gave no level
    int32_t characterModel = 0;
    int32_t gunModel = 0;
    int32_t gameType = GAMETYPE_CTF;
    int32_t ammunition = 0;
    int32_t minutes = 20;
    int32_t pointsToWin = 0;
};

// Arena list position to level index and back (-1 outside 0..4).
int32_t LevelForArena(int32_t arena);
int32_t ArenaForLevel(int32_t level);

// The parameters of an offline play mode from the settings and the record stores; Arcade
// seeds the generator with `nowMs`, draws level, model and gun and sets the selected arena
// back to the level drawn.
MatchParameters OfflineMatchParameters(int32_t playMode, uint32_t nowMs);

// A Multiplayer launch's parameters after the network set-up (`setup` a NetSetup): the
// host draws level, model and gun; a client waits for the host's offer (60 s at most), and
// moves on to the next session found when the joined one does not answer soon.
MatchParameters MultiplayerMatchParameters(GameLocal* game, NetLaunch* net, int32_t setup);

// Runs one match for the state loop.
void LaunchMatch(FrontEnd& frontEnd);
