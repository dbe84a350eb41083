// The two team flags and the game-type rules that players run every frame before they
// move: bot goals, taking, returning and capturing flags, and team points.
#pragma once
#include <cstdint>

#include "engine/vector.h"

class GameLocal;
class MeshObject;
class ObjectSet3DS;
struct Player;
struct VertexAnimation;

struct Flag {
    Flag(GameLocal* game, int32_t team, const Vector3& basePosition);
    ~Flag();
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;
    void FollowHolder(float timeScale);

    // Loaded with the flag; nothing plays it (the flag hangs still).
    VertexAnimation* animation = nullptr;
    GameLocal* game = nullptr;
    uint8_t held = 0;
    Player* holder = nullptr;
    int32_t team = 0;
    Vector3 basePosition;
    MeshObject* model = nullptr;  // null when the flag model did not load
    ObjectSet3DS* modelSet = nullptr;
};

void ResetFlag(Flag* flag);
void CaptureTheFlagRules(Player* player);
void AttackDefendRules(Player* player);
void AssassinRules(Player* player);
void UpdateFlagRules(Player* player);
void ScoreTeamPoint(Player* player, int32_t team);
void CaptureFlag(Player* player, int32_t team);
void ScoreAssassinPoint(Player* player, int32_t team);
