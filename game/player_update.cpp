/*
 * Runs one frame for one player. UpdatePlayer takes the time step, clears last frame's movement,
 * steps the animation and applies the game type's rules, then hands a bot to UpdateBot and the
 * local human to UpdateLocal; other players get just the shared part. UpdateLocal turns keys and
 * mouse into a turn and a move, and MoveWithGravity carries the move out against the walls that
 * CollideWithWalls finds. These steps pass data through the player's per-frame fields, so
 * UpdatePlayer has to prepare them first.
 */
#include "game/player_update.h"

#include <cmath>
#include <numbers>

#include "engine/camera_node.h"
#include "engine/mesh_object.h"
#include "engine/scene_node.h"
#include "frontend/match_settings.h"
#include "frontend/record_store.h"
#include "frontend/sound_bank.h"
#include "game/animation_queue.h"
#include "game/bot.h"
#include "game/collision_trace.h"
#include "game/first_person_gun.h"
#include "game/flag.h"
#include "game/game_local.h"
#include "game/gun.h"
#include "game/log.h"
#include "game/map.h"
#include "game/match_clock.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "game/roster.h"
#include "support/mouse.h"

namespace {

// Share of the gap to the target closed per frame: from rest towards 8 the value goes 4, 6, 7.
constexpr float SMOOTHING = 0.5f;
constexpr float MOUSE_CLAMP = 180.0f;

bool Bound(const GameLocal* game, int32_t action) { return game->KeyDown(GetKeyboardStore().Get(action)); }

void RuleHook(Player* player) {
    switch (player->game->gameType) {
        case GAMETYPE_CTF: CaptureTheFlagRules(player); break;
        case GAMETYPE_ATTACK_DEFEND: AttackDefendRules(player); break;
        case GAMETYPE_ASSASSIN: AssassinRules(player); break;
        default: break;
    }
}

void Suicide(Player* player) {
    GameLocal* game = player->game;
    if (!game->isNetworkGame) {
        RespawnPlayer(player, true);
        CountHit(0, 0);
    } else {
        CountHit(0, 0);
        if (!game->isHost) {
            SendMatchMessage(game, MSG_SPAWN_REQUEST, player);
            RespawnPlayer(player, false);
            // Has to follow RespawnPlayer, whose reset would clear it.
            player->frozen = 1;
            game->waitingForServer = 1;
        } else {
            RespawnPlayer(player, true);
        }
        SendMatchMessage(game, MSG_SUICIDE, player);
    }
}

void Footsteps(Player* player) {
    EffectsBank* bank = GetEffectSounds();
    if (!bank) return;
    int32_t play = player->running ? EFFECT_RUN : EFFECT_WALK;
    int32_t stop = player->running ? EFFECT_WALK : EFFECT_RUN;
    if (!bank->IsPlaying(play)) {
        bank->PickRandom(play);
        bank->Play(play, false, GetSoundVolume());
    }
    if (bank->IsPlaying(stop)) bank->Stop(stop);
}

void PlaceCamera(Player* player, float h) {
    CameraNode* camera = player->game->camera;
    if (!camera) return;
    const Vector3 p = player->root->position;
    camera->position = p;
    Matrix4 look = LookAtMatrix(p, p.Plus(player->root->rotation.Row(2).Scaled(100)), {0, -1, 0});
    camera->rotation = MatrixProduct(look, RotationMatrix(0, -std::numbers::pi_v<float> / 2, 0));
    camera->position.y += h * 0.8f;
    camera->SetNear(20.0f);
    camera->rotation =
        MatrixProduct(RotationMatrix(player->pitch * std::numbers::pi_v<float> / 180.0f, 0, 0), camera->rotation);
}

void UpdateLocal(Player* player, float ts, float h) {
    GameLocal* game = player->game;
    uint32_t now = player->lastUpdate;
    // Saves last frame's choice before a new one is made, so that UpdatePlayer can notice the
    // change next frame.
    player->currentAnim = player->wantedAnim;
    bool moved = false;

    if (Bound(game, BIND_CRAWL)) {
        player->crawling = 1;
        player->forwardSpeed *= 0.3f;
        player->strafeSpeed *= 0.3f;
    } else {
        player->crawling = 0;
    }
    // Crawling wins when both keys are held. With a time step of 0.2 the forward speed is 1.6, or
    // 0.48 crawling and 4 running; verticalSpeed is left alone, so falls are the same.
    if (Bound(game, BIND_RUN) && !player->crawling) {
        player->running = 1;
        player->forwardSpeed *= 2.5f;
        player->strafeSpeed *= 2.5f;
    } else {
        player->running = 0;
    }
    bool crawling = player->crawling != 0;

    if (game->KeyDown(SCAN_TAB)) rules_shown_at = now;

    bool f5 = game->KeyDown(SCAN_F5);
    // The latch makes a held key count once: one press arms, and another after letting go carries
    // it out.
    if (f5 && !suicide_key_latch) {
        if (!suicide_armed) {
            suicide_armed = 1;
            suicide_armed_at = now;
        } else {
            Suicide(player);
            suicide_armed = 0;
            suicide_armed_at = 0;
        }
    }
    suicide_key_latch = f5 ? 1 : 0;

    // The fallback centre matches the 640 by 480 that UpdatePlayer uses when it centres the
    // cursor; the two have to agree, or the view would turn by itself.
    int32_t cx = 320, cy = 240;
    if (game->renderContext) {
        cx = game->renderContext->width / 2;
        cy = game->renderContext->height / 2;
    }
    int32_t dx = Mouse::GetMouseX() - cx;
    int32_t dy = Mouse::GetMouseY() - cy;
    // Only magnitudes are kept here; the signs of dx and dy choose the direction further down.
    // Vertical offsets count fourfold, so 45 pixels already reach the cap of 180.
    float adx = std::fmin(float(std::abs(dx)), MOUSE_CLAMP);
    float ady = std::fmin(float(std::abs(4 * dy)), MOUSE_CLAMP);
    float turnTarget = ((adx + player->lastMouseDx) * 0.5f) / 90.0f * game->mouseFactor;
    float pitchTarget = ((ady + player->lastMouseDy) * 0.5f) * game->mouseFactor * ts;
    player->lastMouseDx = adx;
    player->lastMouseDy = ady;
    player->mouseTurnStep += (turnTarget - player->mouseTurnStep) * SMOOTHING;
    player->mousePitchStep += (pitchTarget - player->mousePitchStep) * SMOOTHING;
    // Eased on every frame, key down or not, so a key press usually finds the step already near
    // its target.
    player->keyTurnStep += (0.15f * ts - player->keyTurnStep) * SMOOTHING;
    player->keyPitchStep += (8.65f * ts - player->keyPitchStep) * SMOOTHING;

    // With dy at 0 both mouse lines run and cancel out, so what is left of mousePitchStep does not
    // tilt the view.
    if (dy >= 0) player->pitch += player->mousePitchStep;
    if (Bound(game, BIND_LOOK_UP)) player->pitch -= player->keyPitchStep;
    if (dy <= 0) player->pitch -= player->mousePitchStep;
    if (Bound(game, BIND_LOOK_DOWN)) player->pitch += player->keyPitchStep;
    player->pitch = std::fmax(-60.0f, std::fmin(60.0f, player->pitch));

    bool strafe = Bound(game, BIND_STRAFE);
    if (dx < 0 || (Bound(game, BIND_TURN_LEFT) && !strafe)) {
        player->turn.y -= player->turnRate + (dx < 0 ? player->mouseTurnStep : player->keyTurnStep);
        player->wantedAnim = crawling ? 18 : 5;
        moved = true;
    }
    if (dx > 0 || (Bound(game, BIND_TURN_RIGHT) && !strafe)) {
        player->turn.y += player->turnRate + (dx > 0 ? player->mouseTurnStep : player->keyTurnStep);
        player->wantedAnim = crawling ? 17 : 4;
        moved = true;
    }
    player->turnMatrix = RotationMatrix(player->turn.x, player->turn.y, player->turn.z);
    player->root->rotation = MatrixProduct(player->turnMatrix, player->root->rotation);

    // In the air the movement keys are ignored, and MoveWithGravity lets the earlier motion fade
    // out. The airborne value dates from the last CollideWithWalls.
    if (!player->airborne) {
        const Matrix4& r = player->root->rotation;
        player->forwardStep = r.Row(0).Scaled(player->forwardSpeed);
        player->verticalStep = r.Row(1).Scaled(player->verticalSpeed);
        player->strafeStep = r.Row(2).Scaled(player->strafeSpeed);
        if (Bound(game, BIND_FORWARD)) {
            player->move = player->move.Minus(player->forwardStep);
            // Steps from several keys add up, while the last key tested decides the animation:
            // forward with strafe left moves diagonally but shows 10 when not crawling.
            player->wantedAnim = crawling ? 16 : player->running ? 8 : 3;
            moved = true;
        }
        if (Bound(game, BIND_BACKWARD)) {
            player->move = player->move.Plus(player->forwardStep);
            player->wantedAnim = crawling ? 19 : player->running ? 11 : 6;
            moved = true;
        }
        if (Bound(game, BIND_STRAFE_LEFT)) {
            player->move = player->move.Minus(player->strafeStep);
            player->wantedAnim = crawling ? 18 : 10;
            moved = true;
        }
        if (Bound(game, BIND_STRAFE_RIGHT)) {
            player->move = player->move.Plus(player->strafeStep);
            player->wantedAnim = crawling ? 17 : 9;
            moved = true;
        }
    }

    if (!player->outOfRound && !player->frozen && (Bound(game, BIND_SHOOT) || Mouse::GetMouseButtons() != 0) &&
        now - player->lastShotTime >= player->fireInterval) {
        FireGun(player->gun);
        if (game->gun) game->gun->action = GUN_ACTION_FIRE;
        player->lastShotTime = now;
    }
    if (Bound(game, BIND_RELOAD_HOPPER)) player->Reload();
    if (!moved) player->wantedAnim = crawling ? 14 : ANIM_IDLE;

    player->move.ScaleBy(player->moveScale);
    player->turn.ScaleBy(player->turnScale);
    MoveWithGravity(player, true);
    if (game->map && game->map->scene) player->root->Attach(game->map->scene);
    player->mouseX = Mouse::GetMouseX();
    player->mouseY = Mouse::GetMouseY();
    PlaceCamera(player, h);
    ReleaseTrigger(player->gun);
    if (moved && !player->frozen) Footsteps(player);
}

}  // namespace

// 100 clock units make 1, so a frame of 20 gives 0.2.
float PlayerTimeScale(const Player* player) { return float(player->lastUpdate - player->previousUpdate) * 0.001f * 10; }

void MoveWithGravity(Player* player, bool smoothed) {
    // Grows by 0.1 per airborne frame: after ten, the drop is twice verticalSpeed. On the ground
    // the plain verticalSpeed still presses down, and the ground feeler pushes back up.
    player->fallSpeed = player->airborne ? player->fallSpeed + 0.1f : 0;
    if (player->frozen) {
        player->move = {};
        player->smoothedMove = {};
        return;
    }
    SceneNode* root = player->root;
    Vector3 g(0, -(player->fallSpeed + 1) * player->verticalSpeed, 0);
    if (smoothed) {
        player->smoothedMove = player->smoothedMove.Plus(player->move.Minus(player->smoothedMove).Scaled(SMOOTHING));
        root->position = root->position.Plus(player->smoothedMove);
    } else {
        root->position = root->position.Plus(player->move);
    }
    root->position = root->position.Plus(g);
    // Without ground in range the drop is taken back, so a player over a void hangs there instead
    // of falling.
    if (!CollideWithWalls(player)) root->position = root->position.Minus(g);
    // By now move holds just the push out of the walls, because CollideWithWalls clears it first;
    // the walking part must be added before that call.
    root->position = root->position.Plus(player->move);

    GameLocal* game = player->game;
    Vector3 travel = root->position.Minus(player->previousPosition);
    float distance = travel.Length();
    if (distance <= 0 || !game->map || !game->map->scene) return;
    Ray ray;
    ray.origin = player->previousPosition;
    ray.direction = travel.Scaled(1.0f / distance);
    RayHit hit;
    // The player's mesh can have a collider slot of its own, so the ray, starting at the player,
    // has to skip it by name.
    const char* self = player->mesh ? player->mesh->name.Get() : TRACE_SKIP_NOTHING;
    // Catches walls passed in one step: a hit at 30 on a move of 50 sends the player back to where
    // the frame began, while one at 70 is ignored.
    if (TraceWorld(hit, game->map->scene, ray, distance * 2, TRACE_MOVEMENT, self) &&
        ray.hit.Minus(player->previousPosition).Length() < distance)
        root->position = player->previousPosition;
}

void UpdatePlayer(Player* player) {
    GameLocal* game = player->game;
    if (!game || !player->root) return;
    player->previousUpdate = player->lastUpdate;
    player->lastUpdate = PoolClock();
    float ts = PlayerTimeScale(player);
    if (game->redFlag) game->redFlag->FollowHolder(ts);
    if (game->blueFlag) game->blueFlag->FollowHolder(ts);

    player->forwardStep = player->verticalStep = player->strafeStep = {};
    player->turnMatrix = Matrix4();
    // Also drops the wall push that CollideWithWalls left here last frame, which would otherwise
    // be added again.
    player->move = {};
    player->turn = {};
    player->forwardSpeed = player->verticalSpeed = player->strafeSpeed = 8.0f * ts;
    player->turnRate = 0.005f * ts;
    if (game->log) game->log->Printf("Time_Scale: %f", double(ts));
    player->moveScale = player->turnScale = 1.0f;
    player->previousPosition = player->root->position;

    if (game->mouseLook && player->type == PLAYER_LOCAL) {
        int32_t w = game->renderContext ? game->renderContext->width : 640;
        int32_t h = game->renderContext ? game->renderContext->height : 480;
        Mouse::SetMousePosition(w / 2, h / 2);
    }

    if (player->animQueue && player->mesh) {
        if (player->wantedAnim != player->currentAnim) player->animQueue->KeepCurrent();
        bool going = player->animQueue->Step(player->mesh, player->animation, ts, 0, game->log);
        // Refills only when Step returns false and the queue is short; the range check keeps -1,
        // the starting wantedAnim, away from the table.
        if (!going && player->animQueue->Length() < 3 && player->wantedAnim >= 0 &&
            player->wantedAnim < CHARACTER_ANIMATION_COUNT) {
            const AnimationRange& range = CHARACTER_ANIMATIONS[player->wantedAnim];
            player->animQueue->PushRange(range.first, range.last);
        }
    }
    float h = HalfHeight(player);
    // Rules run before this frame's bot or local movement, so they judge the position from before
    // it.
    if (!player->outOfRound) RuleHook(player);

    if (player->type == PLAYER_BOT)
        UpdateBot(player);
    else if (player->type == PLAYER_LOCAL)
        UpdateLocal(player, ts, h);
}
