#include "game/net_match.h"

#include <cstdio>
#include <numbers>
#include <string>

#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/scene_node.h"
#include "engine/texture.h"
#include "frontend/sound_bank.h"
#include "game/animation_queue.h"
#include "game/bot.h"
#include "game/game_local.h"
#include "game/gun.h"
#include "game/log.h"
#include "game/map.h"
#include "game/match_clock.h"
#include "game/match_fonts.h"
#include "game/match_frame.h"
#include "game/name_tag_set.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/ticker.h"
#include "game/vertex_animation_cache.h"

namespace {

Player* PlayerAt(GameLocal* game, int32_t entry) {
    return entry >= 0 && entry < game->numPlayers && entry < MAX_PLAYERS ? game->players[entry] : nullptr;
}

void CopyMatrix(Matrix4& to, const float (&from)[16]) {
    for (int32_t i = 0; i < 16; ++i) to[i] = from[i];
}

void CopyMatrix(float (&to)[16], const Matrix4& from) {
    for (int32_t i = 0; i < 16; ++i) to[i] = from[i];
}

// The slot's name on its tag, the tag on the player's model.
void TagPlayer(GameLocal* game, Player* player, int32_t slot) {
    if (!game->nameTags) return;
    game->nameTags->SetName(slot, GetSlotName(slot), GetFont(FONT_NORMAL1),
                            player->team == TEAM_RED ? &NAME_TAG_RED : &NAME_TAG_BLUE);
    player->nameTag = game->nameTags->GetTag(slot);
    if (player->nameTag && player->mesh) player->nameTag->Attach(player->mesh);
}

// Whether the countdown begun on this machine for a network player (by a hit) still runs.
bool CountingDown(const Player* player) { return player->countdownStep > 0 && player->countdownStep <= 4; }

// Pellets still in flight from a player that leaves would step with its deleted gun.
void FreePelletsOf(const Player* player) {
    for (Pellet* pool : {red_pellets, blue_pellets})
        for (int32_t i = 0; i < PELLET_POOL_SIZE; ++i)
            if (pool[i].launchTime && pool[i].gun == player->gun) FreePellet(&pool[i]);
}

}  // namespace

NetMatch::NetMatch(GameLocal* game)
    : game(game), net(game->netSession, this, game->localSessionPlayer.id, game->isHost != 0) {}

NetMatch* NetMatchOf(GameLocal* game) {
    if (!game || !game->isNetworkGame || !game->netSession) return nullptr;
    if (!game->netMatch) game->netMatch = new NetMatch(game);
    return game->netMatch;
}

PlayerState NetMatch::LocalState() {
    PlayerState state;
    Player* local = PlayerAt(game, 0);
    if (!local || !local->root) return state;
    state.position = local->root->position;
    CopyMatrix(state.rootRotation, local->root->rotation);
    CopyMatrix(state.meshRotation, local->mesh ? local->mesh->rotation : Matrix4());
    state.outOfRound = local->outOfRound;
    state.frozen = local->frozen;
    state.respawning = local->respawning;
    state.wantedAnim = local->wantedAnim;
    state.pitch = local->pitch;
    state.clip = local->clip;
    return state;
}

void NetMatch::LocalScore(int32_t& score, int32_t& against) {
    score = GetSlotScore(0);
    against = GetSlotAgainst(0);
}

void NetMatch::AddPlayer(int32_t entry, const PlayerInfo& info) {
    Log* log = game->log;
    // The pump hands out entries in order, so the new player is always the next one.
    if (entry != game->numPlayers || entry >= MAX_PLAYERS) {
        if (log) log->Printf("[net] - player entry %d does not follow %d players", entry, game->numPlayers);
        return;
    }
    const int32_t team = TEAM_RED;
    SetNamedSlot(entry, 0, info.name, info.score, info.against);
    if (game->gameType != GAMETYPE_FFA)
        PushTickerMessage(game->MatchTime(), team - 1, "%s", JoinGame(GetSlotName(entry), team - 1));

    auto* player = new Player(game, team);
    player->id = entry;
    player->netId = info.playerId;
    // The pump refuses other models; a table index stays checked where it is used.
    int32_t model = info.modelIndex >= 0 && info.modelIndex < NET_MODEL_COUNT ? info.modelIndex : 0;
    player->model = model;
    std::string folder = CHARACTER_FOLDERS[model];
    if (LoadCharacterModel(game, player, folder)) {
        player->mesh->rotation.Orthonormalize();
    } else if (log) {
        // The peer still takes its entry, so the tables and the array stay in step.
        log->Printf("[net] - Model %smodel.3ds missing, the network player is not drawn", folder.c_str());
    }
    player->root = new SceneNode;
    player->animQueue = new AnimationQueue;
    player->root->rotation.Orthonormalize();

    Texture* skin = SkinCharacter(player, folder);
    RenderDevice* device = game->renderContext ? game->renderContext->device : nullptr;
    if (skin && device) skin->Upload(device);

    player->root->position = {};
    if (player->mesh) {
        player->mesh->position = {};
        player->mesh->Attach(player->root);
        char name[32];
        std::snprintf(name, sizeof name, "NetPlayer%d", entry);
        player->mesh->name.Assign(name);
    }
    if (game->map && game->map->scene) player->root->Attach(game->map->scene);
    player->animQueue->PushRange(CHARACTER_ANIMATIONS[0].first, CHARACTER_ANIMATIONS[0].last);
    player->type = PLAYER_NETWORK;
    game->players[entry] = player;
    TagPlayer(game, player, entry);
    player->fireInterval = 5000;
    player->lastShotTime = player->runToggleTime = PoolClock();
    if (model == 2 && player->mesh)
        player->mesh->rotation =
            MatrixProduct(player->mesh->rotation, RotationMatrix(0, -std::numbers::pi_v<float> / 2, 0));
    game->numPlayers += 1;
    if (log) log->Printf("[net] - network player %u added at %d", info.playerId, entry);
}

void NetMatch::RemovePlayer(int32_t entry) {
    if (entry < 1 || entry >= game->numPlayers) return;
    if (Player* leaving = game->players[entry]) {
        FreePelletsOf(leaving);
        leaving->ReleaseMeshes();
        delete leaving;
    }
    // The later players move down with their ids, roster slots and tags, so that every
    // machine keeps counting hits on the entry the pump knows the peer by.
    int32_t last = game->numPlayers - 1;
    for (int32_t i = entry; i < last; ++i) {
        Player* moved = game->players[i + 1];
        game->players[i] = moved;
        MoveSlot(i + 1, i);
        if (!moved) continue;
        moved->id = i;
        if (moved->nameTag) moved->nameTag->Detach();
        TagPlayer(game, moved, i);
    }
    game->players[last] = nullptr;
    if (game->nameTags)
        if (SceneNode* tag = game->nameTags->GetTag(last)) tag->Detach();
    ClearSlot(last);
    game->numPlayers -= 1;
}

void NetMatch::ApplyState(int32_t entry, const PlayerState& state) {
    Player* player = PlayerAt(game, entry);
    if (!player || !player->root) return;
    player->root->position = state.position;
    CopyMatrix(player->root->rotation, state.rootRotation);
    if (player->mesh) CopyMatrix(player->mesh->rotation, state.meshRotation);
    player->outOfRound = state.outOfRound;
    player->frozen = state.frozen;
    // A countdown begun here on a hit goes on whatever the states the peer sent before it
    // heard of the hit say; past it, the peer's own word holds.
    player->peerRespawning = state.respawning;
    player->respawning = state.respawning || (player->respawning && CountingDown(player));
    player->wantedAnim = state.wantedAnim;
    player->clip = state.clip;
    player->pitch = state.pitch;
}

void NetMatch::Fire(int32_t entry) {
    // The shot is replayed with the pitch of the peer's last state.
    if (Player* player = PlayerAt(game, entry); player && player->gun) FireGun(player->gun);
}

void NetMatch::HitOut(int32_t entry, const Vector3& respawnPoint) {
    Player* victim = PlayerAt(game, entry);
    if (!victim) return;
    if (EffectsBank* bank = GetEffectSounds()) {
        bank->PickRandom(EFFECT_HITOUT);
        bank->Play(EFFECT_HITOUT, false, SoundFalloff(ListenerPosition(game), victim->RootPosition()));
    }
    HitOutPlayer(victim);
    RespawnAt(victim, true, respawnPoint);
    if (victim->type == PLAYER_LOCAL) {
        SetCentreText("HIT OUT!", 4);
        // The match frame's hit-out handling follows, as after a hit decided here.
        victim->hitOut = 1;
    }
}

void NetMatch::CountHit(int32_t entry, bool scored) { ::CountHit(entry, scored ? 1 : 0); }

void NetMatch::SpawnAt(const Vector3& point) {
    game->waitingForServer = 0;
    if (Player* local = PlayerAt(game, 0)) RespawnAt(local, true, point);
}

Vector3 NetMatch::ChooseSpawnPoint() { return ChooseNetSpawnPoint(game); }

JoinReply NetMatch::MatchSettings() {
    JoinReply reply;
    reply.level = game->level;
    reply.pointsToWin = game->pointsToWin;
    reply.gameType =
        game->gameType >= GAMETYPE_CTF && game->gameType <= GAMETYPE_FFA ? game->gameType : NET_GAME_TYPE_NONE;
    return reply;
}

Vector3 ChooseNetSpawnPoint(GameLocal* game) {
    if (!game || game->gameType != GAMETYPE_FFA || !game->map) return {};
    const Vector3* points = game->map->ffaSpawnPoints;
    return points[FarthestSpawn(game, points, 8, -1)];
}

void PlacePlayerAt(Player* player, const Vector3& point) {
    if (!player || !player->root) return;
    GameLocal* game = player->game;
    const Player* local = game && game->players ? game->players[0] : nullptr;
    Vector3 spot = point;
    // Three quarters of the model's height, where a respawn raises by half.
    spot.y += 1.5f * HalfHeight(local ? local : player);
    player->root->position = spot;
    if (player->mesh) player->mesh->position = {};
    player->previousPosition = spot;
}

void RespawnAt(Player* player, bool withCountdown, const Vector3& point) {
    if (!player) return;
    PlacePlayerAt(player, point);
    ResetPlayerState(player);
    if (withCountdown) StartRespawnCountdown(player);
}
