// The codes a match shares between its players, bots, rules and frame.
#pragma once
#include <cstdint>

enum PlayerType : int32_t { PLAYER_LOCAL = 0, PLAYER_NETWORK = 1, PLAYER_BOT = 2 };
enum Team : int32_t { TEAM_RED = 1, TEAM_BLUE = 2 };
enum PlayerRole : int32_t {
    ROLE_NONE = 0,
    ROLE_ATTACKER = 1,
    ROLE_DEFENDER = 2,
    ROLE_ASSASSIN = 3,
    ROLE_BODYGUARD = 4,
    ROLE_PRESIDENT = 5,
};
enum BotState : int32_t { BOT_START = 0, BOT_PATROL = 2, BOT_OUT = 7 };
enum GameType : int32_t {
    GAMETYPE_CTF = 0,
    GAMETYPE_ASSASSIN = 1,
    GAMETYPE_ATTACK_DEFEND = 2,
    GAMETYPE_FFA = 3,
    GAMETYPE_NONE = 4,
};

constexpr int32_t MAX_PLAYERS = 8;
constexpr int32_t ANIM_IDLE = 1;
constexpr int32_t CHARACTER_ANIMATION_COUNT = 24;

// First and last frame of each character animation.
struct AnimationRange {
    int32_t first, last;
};
extern const AnimationRange CHARACTER_ANIMATIONS[CHARACTER_ANIMATION_COUNT];

// Reach of the five wall feelers (a hair short of 26.25, as the game always had it).
constexpr float FEELER_RANGE = 26.249998f;
