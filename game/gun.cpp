/*
 * Fires paint pellets, moves them and settles what they hit. FireGun takes a slot from the pool of
 * the shooter's team and launches it; StepPellet moves it, traces the stretch just flown, and
 * frees it once it meets a player or the world. A slot is free while its launchTime is 0, and a
 * freed slot keeps its model, so firing loads nothing. InitPellets gives the slots their models
 * and ReleasePellets takes them away. In a network game only the host settles a hit; other
 * machines just play the sound and drop the pellet.
 */
#include "game/gun.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/timer.h"
#include "frontend/sound_bank.h"
#include "game/collision_trace.h"
#include "game/game_local.h"
#include "game/log.h"
#include "game/map.h"
#include "game/match_clock.h"
#include "game/net_hooks.h"
#include "game/player.h"
#include "game/pool_model.h"
#include "game/roster.h"
#include "game/splat_pool.h"
#include "game/ticker.h"

Pellet red_pellets[PELLET_POOL_SIZE];
Pellet blue_pellets[PELLET_POOL_SIZE];

namespace {

ObjectSet3DS* pellet_sets[2] = {};
MeshObject* pellet_templates[2] = {};
Material* pellet_materials[2] = {};

// Resets a slot but carries its model over, since the model belongs to the slot for as long as the
// pools exist. The reset also puts launchTime back to 0, which is what marks the slot free.
void ClearPellet(Pellet& p) {
    MeshObject* model = p.model;
    p = Pellet();
    p.speed = 0;
    p.model = model;
}

void PlayEffect(int32_t group, int32_t variation, float volume) {
    if (EffectsBank* bank = GetEffectSounds()) bank->PlayVariation(group, variation, false, volume);
}

void PlayHitOut(float volume) {
    if (EffectsBank* bank = GetEffectSounds()) {
        bank->PickRandom(EFFECT_HITOUT);
        bank->Play(EFFECT_HITOUT, false, volume);
    }
}

// Hits are counted on one machine only: the host in a network game, or the sole machine otherwise.
// Without this test each machine would score the same hit.
bool Decides(const GameLocal* game) { return !game->isNetworkGame || game->isHost; }

}  // namespace

// Volume falls in a straight line from 1 at the listener to 0 at 2000 units and stays 0 beyond. A
// source 500 units away gives 500 * 0.0005 = 0.25, so a volume of 0.75.
float SoundFalloff(const Vector3& listener, const Vector3& source) {
    float d = source.Minus(listener).Length() * 0.0005f;
    return 1.0f - (d < 1.0f ? d : 1.0f);
}

// Starts by releasing, so a second call does not leak the first set of models. If either team's
// model fails to load, the team already built is released too, leaving both pools without models.
bool InitPellets() {
    ReleasePellets();
    for (int32_t team = 0; team < 2; ++team) {
        // The file is loaded once per team because the colour is set on the mesh's own polygons;
        // one shared mesh could not be red and blue at once.
        auto* set = new ObjectSet3DS("graphics.dat/models/tolvo.3ds", "./", nullptr);
        pellet_sets[team] = set;
        MeshObject* first = set->GetMeshObject(0);
        if (set->loadError || !first || !first->mesh) {
            ReleasePellets();
            return false;
        }
        first->mesh->Scale(0.025f);
        pellet_templates[team] = new MeshObject;
        pellet_templates[team]->ShareFrom(first);
        pellet_materials[team] = new Material;
        if (team == 0)
            pellet_materials[team]->SetColour(1, 0, 0);
        else
            pellet_materials[team]->SetColour(0, 0, 1);
        Mesh* mesh = first->mesh;
        for (int32_t p = 0; p < mesh->polygonCount; ++p) mesh->polygons[p].material = pellet_materials[team];
        mesh->Changed();
    }
    for (int32_t i = 0; i < PELLET_POOL_SIZE; ++i) {
        red_pellets[i].model = MakePelletObject(0);
        blue_pellets[i].model = MakePelletObject(1);
        ClearPellet(red_pellets[i]);
        ClearPellet(blue_pellets[i]);
    }
    return true;
}

MeshObject* MakePelletObject(int32_t team) { return MakePooledCopy(pellet_templates[team == 0 ? 0 : 1]); }

// The slots' instances go first, then the template and object set they came from, and the material
// last, because the polygons of the set's mesh point to it. The pointers are nulled, so calling
// this twice does no harm.
void ReleasePellets() {
    for (Pellet* pool : {red_pellets, blue_pellets})
        for (int32_t i = 0; i < PELLET_POOL_SIZE; ++i) {
            ReleaseTemplateInstance(pool[i].model);
            pool[i] = Pellet();
        }
    for (int32_t team = 0; team < 2; ++team) {
        delete pellet_templates[team];
        pellet_templates[team] = nullptr;
        if (pellet_sets[team]) {
            pellet_sets[team]->DeleteContents();
            delete pellet_sets[team];
            pellet_sets[team] = nullptr;
        }
        delete pellet_materials[team];
        pellet_materials[team] = nullptr;
    }
}

// Returns the first free slot, or recycles the one longest in flight when all 40 are busy. The
// slot still counts as free until the caller stamps launchTime.
Pellet* AllocatePellet(Pellet* pool) {
    for (int32_t i = 0; i < PELLET_POOL_SIZE; ++i)
        if (pool[i].launchTime == 0) return &pool[i];
    uint32_t now = PoolClock();
    int32_t oldest = 0;
    // Ages are compared, not launch times, so the choice survives a wrap of the unsigned clock. At
    // 5000, launches at 1000 and 3000 have ages 4000 and 2000, and the first is taken.
    for (int32_t i = 1; i < PELLET_POOL_SIZE; ++i)
        if (now - pool[i].launchTime > now - pool[oldest].launchTime) oldest = i;
    FreePellet(&pool[oldest]);
    return &pool[oldest];
}

void FreePellet(Pellet* pellet) {
    if (pellet->model) pellet->model->Detach();
    ClearPellet(*pellet);
}

// True only when a pellet was launched. An empty clip gives the click sound and false, and leaves
// the pools alone.
bool FireGun(Gun* gun) {
    gun->triggerHeld = 1;
    Player* owner = gun->owner;
    GameLocal* game = gun->game;
    if (!owner || !game || !owner->root) return false;
    bool local = owner->type == PLAYER_LOCAL;
    if (local) {
        if (owner->outOfRound) return false;
        // Sent before the clip is looked at, so a pull on an empty clip is reported as well. Only
        // the local player's shots are sent from here.
        if (game->isNetworkGame) SendMatchMessage(game, MSG_FIRE, owner);
    }
    float volume = SoundFalloff(ListenerPosition(game), owner->root->position);
    if (owner->clip == 0) {
        PlayEffect(EFFECT_GUN, 0, volume);
        return false;
    }
    PlayEffect(EFFECT_GUN, 1, volume);
    owner->clip -= 1;
    if (local) {
        game->ammoBlinkOn = 0;
        game->ammoBlinkStart = 0;
    }
    Pellet* p = AllocatePellet(owner->team == TEAM_RED ? red_pellets : blue_pellets);
    p->gun = gun;
    const Matrix4& r = owner->root->rotation;
    // The pellet starts 19 units above the player's root and 5 along the negated first row of the
    // rotation, the same horizontal heading the half turn below gives the direction.
    p->position = owner->root->position.Plus({0, 19, 0}).Plus(r.Row(0).Negated().Scaled(5));
    if (game->isNetworkGame) p->shooterNetId = owner->netId;
    float a;
    int r6 = Random() % 6;
    if (owner->type != PLAYER_BOT) {
        // The angle is negated further down, so a level pitch of 0 gives -8 and a pellet that
        // leaves 8 degrees upward, which offsets some of its drop.
        a = owner->pitch - 8;
    } else {
        float dy = owner->aimPoint.y - owner->root->position.y;
        float d = owner->aimPoint.Minus(owner->root->position).Length();
        if (dy == 0 || d == 0)
            a = float(r6);
        else
            a = std::sin(std::fabs(dy) / d) * (dy > 0 ? 1.0f : -1.0f) + float(r6);
    }
    float rad = -a * std::numbers::pi_v<float> / 180.0f;
    Matrix4 aim = MatrixProduct(r, RotationMatrix(0, std::numbers::pi_v<float>, 0));
    p->direction = NormalizedVector(RotatedVector({std::cos(rad), std::sin(rad), 0}, aim));
    p->speed = PELLET_SPEED;
    uint32_t now = PoolClock();
    // The three times start equal so that the first step covers only the time since launch. A
    // nonzero launchTime also takes the slot out of the free ones.
    p->stepTime = p->launchTime = p->previousStepTime = now;
    p->drop = {};
    if (p->model) {
        p->model->position = p->position;
        if (game->map && game->map->scene) p->model->Attach(game->map->scene);
    }
    return true;
}

void ReleaseTrigger(Gun* gun) {
    Player* owner = gun->owner;
    GameLocal* game = gun->game;
    if (owner && game && owner->type == PLAYER_LOCAL) {
        if (owner->clip > 0) {
            game->ammoBlinkStart = 0;
            // Starts the empty-clip blink on release, and only if it is not already running, so
            // repeated clicks do not restart it. Firing the last ball clears the blink, then
            // letting go finds the clip at 0 and starts it.
            game->ammoBlinkOn = 0;
        } else if (game->ammoBlinkStart == 0 && game->ammoBlinkOn == 0) {
            game->ammoBlinkStart = PoolClock();
            game->ammoBlinkOn = 1;
        }
    }
    gun->triggerHeld = 0;
}

void StepPellet(GameLocal* game, Pellet* p) {
    p->previousStepTime = p->stepTime;
    uint32_t now = PoolClock();
    p->stepTime = now;
    float t = float(now - p->previousStepTime) * 0.001f;
    Vector3 old = p->position;
    p->step = p->direction.Scaled(t * p->speed);
    // drop is kept from step to step and grows with time, so each step sinks further than the one
    // before and the path bends downward.
    p->drop = p->drop.Plus(Vector3(0, 1, 0).Scaled(t * 4.9f));
    p->step = p->step.Minus(p->drop);
    p->position = p->position.Plus(p->step);
    if (p->model) p->model->position = p->position;
    if (!game || !game->map || !game->map->scene || !p->gun) return;

    float moved = p->position.Minus(old).Length();
    Ray ray;
    ray.origin = old;
    ray.direction = NormalizedVector(p->position.Minus(old));
    RayHit hit;
    // The trace reaches half as far again as the pellet moved, and the next test throws away what
    // lies past the move. After a move of 32 units the ray covers 48; a wall at 40 is left for a
    // later step.
    if (!TraceWorld(hit, game->map->scene, ray, moved * 1.5f, TRACE_PELLET, TRACE_SKIP_NOTHING)) return;
    if (ray.hit.Minus(old).Length() > moved) return;
    Player* shooter = p->gun->owner;
    // The pellet starts close to its shooter, so meeting the shooter's own mesh is ignored and the
    // flight goes on.
    if (shooter && hit.object && hit.object == shooter->mesh) return;

    Vector3 listener = ListenerPosition(game);
    Player* victim = nullptr;
    for (int32_t i = 0; i < game->numPlayers && !victim; ++i)
        if (game->players[i] && game->players[i]->mesh && hit.object == game->players[i]->mesh)
            victim = game->players[i];
    if (victim) {
        // A player already hit out or respawning absorbs the pellet with no sound, score or splat.
        if (victim->respawning || victim->hitOut) {
            FreePellet(p);
            return;
        }
        if (game->log) game->log->Printf("HIT SOMEONE WITH PAINT");
        PlayEffect(EFFECT_HIT, Random() % 3, SoundFalloff(listener, ray.hit));
        if (Decides(game) && shooter) {
            bool ffa = game->gameType == GAMETYPE_FFA;
            if (!ffa && victim->team == shooter->team) {
                PushTickerMessage(game->MatchTime(), shooter->team - 1, "%s accidentally hit a team member!",
                                  GetSlotName(victim->id));
            } else {
                CountHit(shooter->id, 1);
                CountHit(victim->id, 0);
                if (!ffa) {
                    // With teams numbered 1 and 2, 2 - team is the zero-based index of the
                    // opposite team: 1 for team 1, 0 for team 2. The text is chosen before
                    // HitOutPlayer can change the victim.
                    const char* text = victim->hasFlag ? LostFlag(GetSlotName(victim->id), 2 - victim->team)
                                                       : PlayerHit(GetSlotName(victim->id), GetSlotName(shooter->id));
                    PushTickerMessage(game->MatchTime(), shooter->team - 1, "%s", text);
                }
                PlayHitOut(SoundFalloff(listener, victim->RootPosition()));
                Vector3 respawn;
                if (game->isNetworkGame) {
                    // Picked once, so the message to the others and the countdown begun here use
                    // the same point.
                    respawn = ChooseNetSpawnPoint(game);
                    SendMatchMessage(game, MSG_HIT, victim, shooter, &respawn);
                }
                HitOutPlayer(victim);
                // Every other machine begins a network victim's countdown when the hit comes
                // (NetMatch::HitOut); here it begins now, so that the pellets on their way
                // are absorbed before the victim's own machine has heard of the hit.
                if (game->isNetworkGame && victim->type == PLAYER_NETWORK) RespawnAt(victim, true, respawn);
            }
        }
        FreePellet(p);
        return;
    }
    // Variations 3 to 6 are for the world; hits on players use 0 to 2.
    PlayEffect(EFFECT_HIT, 3 + Random() % 4, SoundFalloff(listener, ray.hit));
    PlaceSplat(shooter && shooter->team == TEAM_RED ? red_splats : blue_splats, game->map->scene, ray.hit, hit.object,
               hit.polygon);
    FreePellet(p);
}
