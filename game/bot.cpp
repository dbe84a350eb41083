/*
 * Puts computer-run players into a match and carries each through its updates. AddBot takes the
 * next slot, loads the character, sets up its path and counts it in last, so a failed load leaves
 * the match's count as it was. UpdateBot turns the root's facing into steps, moves the bot,
 * advances its path cursor when it is held up or has gone past its waypoint, and ends with the
 * scan for enemies. Path and aim share that one facing: a shot turns the root, and the next update
 * walks on from there.
 */
#include "game/bot.h"

#include <cstdio>
#include <numbers>
#include <string>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "frontend/record_store.h"
#include "game/animation_queue.h"
#include "game/collision_trace.h"
#include "game/game_local.h"
#include "game/gun.h"
#include "game/log.h"
#include "game/map.h"
#include "game/match_clock.h"
#include "game/match_fonts.h"
#include "game/name_tag_set.h"
#include "game/player.h"
#include "game/player_update.h"
#include "game/pool_model.h"
#include "game/roster.h"
#include "game/ticker.h"
#include "game/vertex_animation_cache.h"
#include "game/waypoint_graph.h"

// Indexed by model number, 0 to 3. The closing slash is needed because file names are joined
// straight on. RunApplication loads the model.pvf of these same folders into the animation cache
// before any match.
const char* const CHARACTER_FOLDERS[4] = {
    "graphics.dat/models/male1/",
    "graphics.dat/models/male2/",
    "graphics.dat/models/female1/",
    "graphics.dat/models/female2/",
};

const char* const BOT_SKIN_FOLDER = "graphics.dat/bitmaps/skins/";

// False when the file gives no usable first mesh. The model set is then already on the player but
// the mesh is not, so AddBot drops the whole player. Having no animation cache is not a failure.
bool LoadCharacterModel(GameLocal* game, Player* player, const std::string& folder, const char* textureFolder) {
    if (game->animationCache) player->animation = game->animationCache->Find((folder + "model.pvf").c_str(), game->log);
    player->modelSet = new ObjectSet3DS((folder + "model.3ds").c_str(), textureFolder, &player_textures);
    MeshObject* first = player->modelSet->GetMeshObject(0);
    if (player->modelSet->loadError || !first || !first->mesh) return false;
    player->mesh = first;
    first->mesh->Weld(0.0001f);
    return true;
}

// An index outside 0 to 2 lets the team choose: 3 on a red player becomes 0, ared.jpg, and on any
// other player 1, ablue.jpg. So aneut.jpg comes only from asking for 2.
Texture* SkinCharacter(Player* player, const std::string& folder, int32_t skinIndex) {
    static const char* const SKINS[3] = {"ared.jpg", "ablue.jpg", "aneut.jpg"};
    if (skinIndex < 0 || skinIndex > 2) skinIndex = player->team == TEAM_RED ? 0 : 1;
    Texture* skin = player_textures.Get((folder + SKINS[skinIndex]).c_str(), 3);
    if (skin) skin->Convert(16);
    SetObjectMaterial(player->mesh, skin, 0);
    return skin;
}

namespace {

const Vector3* GoalOf(const Player* bot) { return bot->hasGoal ? &bot->goal : nullptr; }

// The cursor's point at the bot's own height; false when the bot stands on no path.
bool Target(const Player* bot, Vector3& target) {
    if (!WaypointTarget(waypoint_graph, bot->cursor, target)) return false;
    // Taking out the height difference keeps the bot from tilting when it faces the point.
    target.y = bot->root->position.y;
    return true;
}

void StepAndFace(Player* bot) {
    StepWaypoint(waypoint_graph, bot->cursor, GoalOf(bot));
    Vector3 target;
    if (Target(bot, target)) Player::FacePoint(bot->root, target);
}

// Whether the target can be seen from the bot: the first thing a ray toward it meets lies
// within the tolerance of the target's root.
bool Sees(Player* bot, Player* target) {
    Vector3 from = bot->root->position;
    Vector3 to = target->root->position;
    float distance = to.Minus(from).Length();
    if (distance >= BOT_SIGHT_RANGE || !bot->game->map || !bot->game->map->scene) return false;
    Vector3 dir = NormalizedVector(to.Minus(from));
    Ray ray;
    // The ray starts 25 units out, and its reach is half as long again as the distance: 300 for a
    // target 200 units away, enough to go past it. Only the place of the hit counts, not what was
    // hit.
    ray.origin = from.Plus(dir.Scaled(25));
    ray.direction = dir;
    RayHit hit;
    if (!TraceWorld(hit, bot->game->map->scene, ray, distance * 1.5f, TRACE_ALL, TRACE_SKIP_NOTHING)) return false;
    return ray.hit.Minus(to).Length() < BOT_SEEN_TOLERANCE;
}

void AimAndFire(Player* bot, Player* target) {
    bot->aimPoint = target->root->position;
    Player::FacePoint(bot->root, {target->root->position.x, bot->lastPosition.y, target->root->position.z});
    FireGun(bot->gun);
}

// The root must be tested here, because Sees and AimAndFire read its position without looking.
bool Enemy(const Player* bot, const Player* other) {
    if (!other || other == bot || other->id == bot->id || !other->root) return false;
    return bot->game->gameType == GAMETYPE_FFA || other->team != bot->team;
}

}  // namespace

bool AddBot(GameLocal* game, int32_t team, int32_t role) {
    if (game->numPlayers >= MAX_PLAYERS) return false;
    Log* log = game->log;
    if (log) {
        log->Printf("[addbot] - Adding Bot protocol");
        log->Printf("numPlayers: %i", game->numPlayers);
    }
    // The count goes up only at the end, so until then loops over numPlayers pass the unfinished
    // bot by.
    int32_t slot = game->numPlayers;
    SetSlotPlayer(slot, game->botCharacters[slot]);
    // The roster numbers teams one lower than the player does: team 1 is stored as 0.
    SetSlotTeam(slot, team - 1);
    // The slot is filled first because its name is read here. Passing the text through "%s" keeps
    // a percent sign in a name from being taken as a format.
    if (game->gameType != GAMETYPE_FFA)
        PushTickerMessage(game->MatchTime(), team - 1, "%s", JoinGame(GetSlotName(slot), team - 1));

    // A model byte from a hand-edited record outside the four characters is the first one.
    const PlayerRecord* record = GetPlayerStore().Get(game->botCharacters[slot]);
    int32_t model = record && record->model < 4 ? record->model : 0;
    std::string folder = CHARACTER_FOLDERS[model];

    auto* bot = new Player(game, team);
    bot->id = slot;
    bot->role = role;
    bot->model = model;
    if (!LoadCharacterModel(game, bot, folder)) {
        if (log) log->Printf("[addbot] - Model %smodel.3ds missing, bot left out", folder.c_str());
        delete bot;
        ClearSlot(slot);
        return false;
    }
    Player* local = game->players[0];
    bot->clipSize = bot->clip = bot->reserve = local ? local->clipSize : 20;
    if (log) log->Printf("[addbot] - Init Bot structure");
    bot->root = new SceneNode;
    bot->animQueue = new AnimationQueue;

    SkinCharacter(bot, BOT_SKIN_FOLDER);

    game->players[slot] = bot;
    bot->mesh->position = {};
    bot->root->position = {};
    bot->mesh->rotation.Orthonormalize();
    bot->root->rotation.Orthonormalize();
    RespawnPlayer(bot, true);
    bot->mesh->Attach(bot->root);
    if (game->map && game->map->scene) bot->root->Attach(game->map->scene);
    char name[32];
    std::snprintf(name, sizeof name, "BotPlayer%d", slot);
    bot->mesh->name.Assign(name);
    bot->animQueue->PushRange(CHARACTER_ANIMATIONS[0].first, CHARACTER_ANIMATIONS[0].last);
    bot->type = PLAYER_BOT;

    if (game->nameTags) {
        const NameTagColour white{1, 1, 1};
        if (role == ROLE_PRESIDENT)
            game->nameTags->SetName(slot, "PRESIDENT", GetFont(FONT_NORMAL1), &white);
        else
            game->nameTags->SetName(slot, GetSlotName(slot), GetFont(FONT_NORMAL1),
                                    team == TEAM_RED ? &NAME_TAG_RED : &NAME_TAG_BLUE);
        bot->nameTag = game->nameTags->GetTag(slot);
        if (bot->nameTag) bot->nameTag->Attach(bot->mesh);
    }
    if (log) log->Printf("[addbot] - Init bot brain");
    bot->mesh->position = {};
    bot->lastPosition = bot->root->position;
    bot->mesh->rotation = LookAtMatrix(bot->mesh->position, bot->root->rotation.Row(2).Scaled(200), {0, -1, 0});
    PlaceBotOnPath(waypoint_graph, bot->cursor, bot->root->position);
    bot->fireInterval = BOT_FIRE_INTERVAL;
    uint32_t now = PoolClock();
    bot->lastShotTime = bot->runToggleTime = bot->stuckCheckTime = now;
    bot->stuckCheckPosition = bot->mesh->position;
    bot->botState = BOT_START;
    RespawnPlayer(bot, true);
    // This turns the rotation LookAtMatrix gave above, so it must come after it; done earlier it
    // would be overwritten.
    if (model == 2)
        bot->mesh->rotation = MatrixProduct(bot->mesh->rotation, RotationMatrix(0, -std::numbers::pi_v<float> / 2, 0));
    if (log) {
        log->Printf("Bot placed at: %i", slot);
        log->Printf("[addbot] - Bot Loaded Successfully");
    }
    game->numPlayers += 1;
    if (log) log->Printf("numPlayers incremented to: %i", game->numPlayers);
    return true;
}

void BotStart(Player* bot) { bot->botState = BOT_PATROL; }

// Walking goes against the root's first axis: with a forward step of (4, 0, 0), x of the move
// falls by 4.
void BotPatrol(Player* bot) {
    bot->move = bot->move.Minus(bot->forwardStep);
    bot->wantedAnim = bot->running ? 8 : 3;
}

void BotOut(Player* bot) {
    bot->hitOut = 1;
    bot->root->Detach();
}

void UpdateBot(Player* bot) {
    GameLocal* game = bot->game;
    if (bot->botState == BOT_OUT) {
        BotOut(bot);
        return;
    }
    // Undoes the detaching in BotOut once the bot's state is no longer BOT_OUT.
    if (game->map && game->map->scene) bot->root->Attach(game->map->scene);
    uint32_t now = bot->lastUpdate;
    // Gives 12000, 24000 or 36000 for walking and a quarter of that for running. It is drawn anew
    // each update, so the change comes at the first draw the elapsed time has reached.
    uint32_t period = uint32_t(Random() % 3 + 1) * 75 * 160;
    if (bot->running) period /= 4;
    if (now - bot->runToggleTime >= period) {
        bot->running = !bot->running;
        bot->runToggleTime = now;
    }
    // The speeds are multiplied in place, so they must be set afresh before each update or the
    // factor would build up.
    if (bot->running) {
        bot->forwardSpeed *= 2.5f;
        bot->verticalSpeed *= 2.5f;
        bot->strafeSpeed *= 2.5f;
    }
    const Matrix4& r = bot->root->rotation;
    bot->forwardStep = r.Row(0).Scaled(bot->forwardSpeed);
    bot->verticalStep = r.Row(1).Scaled(bot->verticalSpeed);
    bot->strafeStep = r.Row(2).Scaled(bot->strafeSpeed);
    ReleaseTrigger(bot->gun);
    // The animation chosen by BotPatrol below is therefore taken up one update later.
    bot->currentAnim = bot->wantedAnim;
    if (bot->botState == BOT_START)
        BotStart(bot);
    else if (bot->botState == BOT_PATROL)
        BotPatrol(bot);

    MoveWithGravity(bot, false);

    Vector3 target;
    bool onPath = Target(bot, target);
    if (now - bot->stuckCheckTime >= 1000) {
        // Progress is judged over the last two checks: a walking bot covers about 160 units
        // in that time, so only a bot held up by a wall or a corner stays within 100.
        if (onPath && bot->root->position.Minus(bot->stuckCheckPosition).Length() < BOT_PROGRESS_DISTANCE &&
            bot->stuckCheckPrevious.Minus(bot->root->position).Length() < BOT_PROGRESS_DISTANCE && !bot->frozen)
            StepAndFace(bot);
        // The older position must be saved before the newer one is overwritten, or both tests
        // would look back one check only.
        bot->stuckCheckPrevious = bot->stuckCheckPosition;
        bot->stuckCheckTime = now;
        bot->stuckCheckPosition = bot->root->position;
    }
    // Being farther from the waypoint than at the end of the last update means the bot has passed
    // it or is leaving it. The target is read again because the check above may have moved the
    // cursor.
    if (Target(bot, target) && bot->root->position.Minus(target).Length() > bot->lastPosition.Minus(target).Length())
        StepAndFace(bot);

    if (!bot->countdownRunning && !bot->frozen) {
        if (!(bot->root->position == bot->stillPosition)) {
            bot->stillPosition = bot->root->position;
            bot->stillSince = now;
        }
        // A zero time means no stand has been timed yet.
        if (bot->stillSince != 0 && now - bot->stillSince > BOT_STILL_RESPAWN_MS) {
            RespawnPlayer(bot, true);
            CountHit(bot->id, 0);
            bot->stillSince = now;
        }
    }
    BotCheckTarget(bot);
    bot->lastPosition = bot->root->position;
}

void BotCheckTarget(Player* bot) { BotScanForEnemies(bot); }

void BotScanForEnemies(Player* bot) {
    if (bot->outOfRound) return;
    GameLocal* game = bot->game;
    // The rays in Sees are to meet the players as well, so the colliders stay set for both loops
    // and are cleared at the end. A return added between would leave them set.
    SetPlayerColliders(game);
    uint32_t now = bot->lastUpdate;
    for (int32_t i = 0; i < game->numPlayers; ++i) {
        Player* other = game->players[i];
        if (!Enemy(bot, other) || !Sees(bot, other)) continue;
        // The first shot sets the time to now, so with an interval above zero later enemies in
        // this loop wait: the visible enemy in the lowest slot gets the shot.
        if (now - bot->lastShotTime >= bot->fireInterval) {
            AimAndFire(bot, other);
            bot->lastShotTime = now;
        }
    }
    // Every 2 to 4 seconds a second pass fires at each visible enemy still in the round, whatever
    // the fire interval. It leaves lastShotTime alone, and the bot ends up facing the last one.
    uint32_t wait = uint32_t(Random() % 3 + 2) * 1000;
    if (now - bot->lastScanTime > wait) {
        for (int32_t i = 0; i < game->numPlayers; ++i) {
            Player* other = game->players[i];
            if (!Enemy(bot, other) || other->outOfRound || !Sees(bot, other)) continue;
            AimAndFire(bot, other);
        }
        bot->lastScanTime = now;
    }
    ClearPlayerColliders(game);
}
