// Every player's marker and the paint pellets it fires: two fixed pools of 40, one per
// team; pellets fly, drop, are traced every frame and hit players or leave splats.
#pragma once
#include <cstdint>

#include "engine/vector.h"

class GameLocal;
class MeshObject;
struct Player;

constexpr int32_t PELLET_POOL_SIZE = 40;
constexpr uint32_t PELLET_LIFETIME_MS = 10000;
constexpr float PELLET_SPEED = 2000.0f;

struct Gun {
    Gun(GameLocal* game, Player* owner) : game(game), owner(owner) {}
    GameLocal* game;
    Player* owner;
    uint8_t triggerHeld = 0;  // set by FireGun, cleared by ReleaseTrigger; nothing reads it
};

struct Pellet {
    Gun* gun = nullptr;
    Vector3 position;
    Vector3 direction;
    Vector3 step;
    Vector3 spare;
    Vector3 drop;
    uint32_t stepTime = 0, previousStepTime = 0;
    uint32_t launchTime = 0;  // 0 = free
    float speed = 50.0f;
    MeshObject* model = nullptr;
    uint32_t shooterNetId = 0;
};

extern Pellet red_pellets[PELLET_POOL_SIZE];
extern Pellet blue_pellets[PELLET_POOL_SIZE];

// False, with no pellet models, when the pellet model does not load.
bool InitPellets();
MeshObject* MakePelletObject(int32_t team);
void ReleasePellets();
Pellet* AllocatePellet(Pellet* pool);
void FreePellet(Pellet* pellet);
bool FireGun(Gun* gun);
void ReleaseTrigger(Gun* gun);
void StepPellet(GameLocal* game, Pellet* pellet);
float SoundFalloff(const Vector3& listener, const Vector3& source);
