/*
 * Brings a player back into play, takes it out, reloads it and keeps it off walls and floor.
 * RespawnPlayer leads the way back: FarthestSpawn picks the spot, ResetPlayerState clears what the
 * last life left, and StartRespawnCountdown may then freeze and hide the player. CollideWithWalls
 * does not move the root itself; it leaves a correction in the player's move for the caller to
 * add. RespawnPlayer expects a player's id to be its slot in the game's player array.
 */
#include "game/player.h"

#include <cmath>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/scene_node.h"
#include "game/animation_queue.h"
#include "game/collision_trace.h"
#include "game/first_person_gun.h"
#include "game/flag.h"
#include "game/game_local.h"
#include "game/gun.h"
#include "game/map.h"
#include "game/match_clock.h"

// Indexed by wantedAnim; each range holds a first and last frame and begins one frame after the
// range before it ends. Index 3, for example, plays frames 58 to 67.
const AnimationRange CHARACTER_ANIMATIONS[CHARACTER_ANIMATION_COUNT] = {
    {0, 31},    {32, 47},   {48, 57},   {58, 67},   {68, 79},   {80, 91},   {92, 101},  {102, 107},
    {108, 113}, {114, 119}, {120, 125}, {126, 131}, {132, 137}, {138, 169}, {170, 185}, {186, 195},
    {196, 205}, {206, 215}, {216, 225}, {226, 235}, {236, 239}, {240, 243}, {244, 259}, {260, 269},
};

namespace {

constexpr float KEEP_OFF = 22.5f;
constexpr float KEEP_OFF_FORWARD = 33.75f;
constexpr float KEEP_OFF_SIDE = 29.249998f;

// Zero when the length is 0 or comes out above 2 (the facing rule's guard).
Vector3 FacingNormal(const Vector3& v) {
    float length = v.Length();
    if (length == 0) return {};
    Vector3 n = v.Scaled(1.0f / length);
    return n.Length() > 2 ? Vector3() : n;
}

}  // namespace

Player::Player(GameLocal* game, int32_t team) : game(game), team(team) {
    lastScanTime = lastUpdate = PoolClock();
    gun = new Gun(game, this);
}

Player::~Player() {
    delete gun;
    delete animQueue;
    if (modelSet) {
        // The set loaded into the match's player textures, which every player's skin shares:
        // they stay for the others and go with the match (only the model's own parts go here).
        modelSet->textureLibrary = nullptr;
        modelSet->DeleteContents();
        delete modelSet;
    }
    delete root;
}

Vector3 Player::RootPosition() const { return root ? root->position : Vector3(); }

void Player::ReleaseMeshes() {
    if (root) root->Detach();
    if (mesh) mesh->Detach();
    if (nameTag) nameTag->Detach();
    game = nullptr;
}

// Moves the smaller of the reserve and the room in the clip: a clip of 5 out of 20 with 8 in
// reserve takes all 8 and ends at 13 and 0.
void Player::Reload() {
    int32_t moved = reserve < clipSize - clip ? reserve : clipSize - clip;
    if (id == 0 && clip < clipSize && reserve > 0 && game && game->gun) game->gun->action = 0;
    if (moved <= 0) return;
    reserve -= moved;
    clip += moved;
}

void Player::FacePoint(SceneNode* node, const Vector3& point) {
    if (!node) return;
    // Points away from the target, because a player's forward is minus row 0. A node at (10, 0, 0)
    // facing the origin gets row 0 = (1, 0, 0) and row 2 = (0, 0, -1).
    Vector3 b = FacingNormal(node->position.Minus(point));
    Matrix4 m;
    m.SetRow(0, b);
    m.SetRow(1, {0, 1, 0});
    m.SetRow(2, FacingNormal({b.z, 0, -b.x}));
    node->rotation = m;
}

float HalfHeight(const Player* player) {
    if (!player || !player->mesh) return 0;
    const SceneNode* m = player->mesh;
    return (m->boundsMax.y - m->boundsMin.y) * 0.5f;
}

void ResetPlayerState(Player* player) {
    player->clip = player->clipSize;
    player->reserve = player->clipSize;
    player->running = 0;
    player->crawling = 0;
    player->wantedAnim = 0;
    // A flag goes home with its carrier; the carrier can take one again afterwards.
    if (player->flag && player->flag->holder == player) {
        ResetFlag(player->flag);
        player->flag->holder = nullptr;
    }
    player->flag = nullptr;
    player->hasFlag = 0;
    if (player->type == PLAYER_BOT) player->botState = BOT_START;
    player->airborne = 0;
    player->hitOut = 0;
    player->respawning = 0;
    player->frozen = 0;
    player->countdownStep = -99;
}

int32_t FarthestSpawn(const GameLocal* game, const Vector3* candidates, int32_t count, int32_t skip) {
    int32_t bestIndex = 0;
    float best = 0;
    for (int32_t c = 0; c < count; ++c) {
        // Each candidate is scored by its nearest player and the highest score wins: players at
        // 300 and 900 score 300, players at 500 and 600 score 500. With nobody to measure, each
        // candidate scores 1000000 and the first wins, since ties keep the earlier.
        float nearest = 1000000.0f;
        for (int32_t i = 0; i < game->numPlayers; ++i) {
            const Player* other = game->players[i];
            if (i == skip || !other || !other->root) continue;
            float d = candidates[c].Minus(other->root->position).Length();
            if (d < nearest) nearest = d;
        }
        if (nearest > best) {
            best = nearest;
            bestIndex = c;
        }
    }
    return bestIndex;
}

void RespawnPlayer(Player* player, bool withCountdown) {
    GameLocal* game = player->game;
    if (!game || !game->map || !player->root) return;
    const Map& map = *game->map;
    const Vector3* candidates;
    if (game->gameType != GAMETYPE_FFA)
        candidates = player->team == TEAM_RED ? &map.teamSpawnPoints[4] : &map.teamSpawnPoints[0];
    else
        candidates = map.ffaSpawnPoints;
    // Must match the table chosen above: four points per team, red's starting at index 4, or eight
    // shared ones.
    int32_t count = game->gameType != GAMETYPE_FFA ? 4 : 8;
    Vector3 spot = candidates[FarthestSpawn(game, candidates, count, player->id)];
    spot.y += HalfHeight(game->players[0] ? game->players[0] : player);
    player->root->position = spot;
    if (player->mesh) player->mesh->position = {};
    // MoveWithGravity traces from here to the root; with the old position left in, the respawn
    // would look like a dash across the map and could be undone.
    player->previousPosition = spot;
    ResetPlayerState(player);
    // Comes after the reset, which clears the respawning, frozen and countdownStep values set
    // here.
    if (withCountdown) StartRespawnCountdown(player);
}

void StartRespawnCountdown(Player* player) {
    player->countdownStart = PoolClock();
    player->countdownStep = 4;
    player->respawning = 1;
    // Stops movement and shooting, but a local player can still turn and look.
    player->frozen = 1;
    if (player->mesh) player->mesh->flags |= NODEFLAG_HIDDEN;
}

void HitOutPlayer(Player* player) {
    if (player->type == PLAYER_BOT)
        player->botState = BOT_OUT;
    else if (player->type == PLAYER_LOCAL)
        player->hitOut = 1;
    if (player->flag) {
        Flag* flag = player->flag;
        player->flag = nullptr;
        ResetFlag(flag);
        flag->holder = nullptr;
    }
    player->hasFlag = 0;
}

bool CollideWithWalls(Player* player) {
    player->move = {};
    GameLocal* game = player->game;
    if (!game || !game->map || !player->root) return false;
    const Matrix4& r = player->root->rotation;
    const Vector3 origin = player->root->position;
    const Vector3 directions[5] = {r.Row(1).Negated(), r.Row(0), r.Row(0).Negated(), r.Row(2), r.Row(2).Negated()};
    const float keepOff[5] = {KEEP_OFF, KEEP_OFF, KEEP_OFF_FORWARD, KEEP_OFF_SIDE, KEEP_OFF_SIDE};
    Feeler feelers[5];
    for (int32_t i = 0; i < 5; ++i) {
        Feeler& f = feelers[i];
        // Leaves hitFlag at 0, so the loop below passes over a bot's rear feeler.
        if (i == 1 && player->type == PLAYER_BOT) continue;
        f.origin = origin;
        f.direction = directions[i];
        f.ray.origin = origin;
        f.ray.direction = directions[i];
        if (TraceWorld(f.hit, game->map->scene, f.ray, FEELER_RANGE, TRACE_MOVEMENT, TRACE_SKIP_NOTHING)) {
            f.hitPoint = f.ray.hit;
            f.hitFlag = f.hitPoint.Minus(origin).Length() < FEELER_RANGE;
        }
    }
    for (int32_t i = 0; i < 5; ++i) {
        Feeler& f = feelers[i];
        float d = f.hitPoint.Minus(origin).Length();
        if (f.hitFlag && d < keepOff[i]) {
            // Pushes add up, each against its feeler's direction: a wall 30 ahead, with 33.75 to
            // keep, moves the player 3.75 back.
            player->move = player->move.Minus(f.direction.Scaled(keepOff[i] - d));
            if (i == 0) player->airborne = 0;
        } else if (i == 0) {
            player->airborne = 1;
        }
    }
    // Differs from airborne: ground farther than KEEP_OFF but within FEELER_RANGE returns true
    // with airborne set, so the caller keeps the fall.
    return feelers[0].hitFlag != 0;
}

void SetPlayerColliders(GameLocal* game) {
    for (int32_t i = 0; i < game->numPlayers; ++i)
        if (Player* p = game->players[i])
            SetDynamicCollider(i, p->mesh, p->animQueue ? &p->animQueue->blend : nullptr);
        else
            ClearDynamicCollider(i);
}

// Covers the slots below the present numPlayers, so call it before that count shrinks.
void ClearPlayerColliders(GameLocal* game) {
    for (int32_t i = 0; i < game->numPlayers; ++i) ClearDynamicCollider(i);
}
