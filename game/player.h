// One participant of a match: the local human, a bot or a remote human. Respawning far from
// everybody else, the reset after it, hitting out, reloading, facing a point and the five
// wall feelers that keep a player on the ground and out of walls.
#pragma once
#include <cstdint>

#include "engine/matrix4.h"
#include "engine/ray.h"
#include "engine/vector.h"
#include "game/match_types.h"
#include "game/waypoint_graph.h"

class AnimationQueue;
class GameLocal;
class MeshObject;
class ObjectSet3DS;
class SceneNode;
struct Flag;
struct Gun;
struct VertexAnimation;

struct Feeler {
    Ray ray;
    RayHit hit;
    Vector3 origin;
    Vector3 direction;
    Vector3 hitPoint;
    uint8_t hitFlag = 0;
};

struct Player {
    Player(GameLocal* game, int32_t team);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void ReleaseMeshes();
    void Reload();
    // Turns the node about the vertical axis so that its model faces the point.
    static void FacePoint(SceneNode* node, const Vector3& point);
    Vector3 RootPosition() const;

    int32_t id = -1;
    uint32_t netId = 0;
    uint32_t lastUpdate = 0, previousUpdate = 0;
    GameLocal* game = nullptr;
    Vector3 previousPosition;
    MeshObject* mesh = nullptr;
    ObjectSet3DS* modelSet = nullptr;  // owns `mesh`
    SceneNode* root = nullptr;
    AnimationQueue* animQueue = nullptr;
    VertexAnimation* animation = nullptr;  // the cache's
    int32_t wantedAnim = -1, currentAnim = -1;
    SceneNode* nameTag = nullptr;
    int32_t type = PLAYER_NETWORK;
    int32_t role = ROLE_NONE;
    int32_t model = 0;  // character model 0-3
    int32_t mouseX = 0, mouseY = 0;
    float lastMouseDx = 0, lastMouseDy = 0;
    float mouseTurnStep = 0, mousePitchStep = 0;
    float keyTurnStep = 0, keyPitchStep = 0;
    int32_t running = 0, crawling = 0, airborne = 0;
    float fallSpeed = 0;
    uint32_t lastShotTime = 0, fireInterval = 0;
    uint32_t runToggleTime = 0;
    Vector3 move;
    Vector3 smoothedMove;
    float forwardSpeed = 0, verticalSpeed = 0, strafeSpeed = 0;
    Vector3 turn;
    float turnRate = 0;
    float moveScale = 1, turnScale = 1;
    uint32_t stuckCheckTime = 0;
    Vector3 stuckCheckPosition;
    Vector3 stuckCheckPrevious;  // bots: the position saved at the check before
    uint32_t lastScanTime = 0;
    int32_t team = TEAM_RED;
    int32_t clip = 20, clipSize = 0, reserve = 0;
    uint8_t hitOut = 0;
    uint8_t hasFlag = 0;
    Flag* flag = nullptr;
    Gun* gun = nullptr;
    Vector3 forwardStep, verticalStep, strafeStep;
    Matrix4 turnMatrix;
    Vector3 stillPosition;
    uint32_t stillSince = 0;
    Vector3 lastPosition;
    Vector3 aimPoint;
    WaypointCursor cursor;  // path, pathPoint, pathDirection, firstPathChosen
    int32_t botState = BOT_START;
    uint8_t hasGoal = 0;
    Vector3 goal;
    int32_t goalKind = -1;  // which goal the rules set; nothing reads it
    uint32_t countdownStart = 0;
    int32_t countdownStep = 0;
    uint8_t respawning = 0, frozen = 0, countdownRunning = 0;
    // A network player: whether its own machine's last state said it is respawning.
    uint8_t peerRespawning = 0;
    uint8_t countdownVoicePlayed = 0;
    uint32_t blinkTime = 0;
    uint8_t outOfRound = 0;
    float pitch = 0;
    float co2Level = 1.0f;
};

void RespawnPlayer(Player* player, bool withCountdown);
// Gives each player's slot of the collision traces the player's mesh, with the blend its
// animation made the positions from; the slots of missing players are cleared.
void SetPlayerColliders(GameLocal* game);
// Clears every player's slot of the traces again.
void ClearPlayerColliders(GameLocal* game);
// The index of the candidate whose nearest player (all but array entry `skip`; -1 skips none)
// is farthest away; 0 when no candidate beats a distance of 0.
int32_t FarthestSpawn(const GameLocal* game, const Vector3* candidates, int32_t count, int32_t skip);
void ResetPlayerState(Player* player);
// The four-second countdown after a respawn: frozen and unseen until the match frame ends it.
void StartRespawnCountdown(Player* player);
void HitOutPlayer(Player* player);
// Moves the player out of walls and onto the ground; true when the ground lies within the
// feeler range below.
bool CollideWithWalls(Player* player);
// Half the height of the player's model, 0 without one.
float HalfHeight(const Player* player);
