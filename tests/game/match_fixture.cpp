/*
 * Runs a real match inside a test process, with time, randomness and input under the test's
 * control. The constructor puts the global record stores, key bindings, random seed, sound output
 * and event queue into a known state, and the destructor lets go of the match before what it
 * points to. A test calls Start first, since everything that steps or draws works on the match
 * object built there. Time then moves in small steps, and input travels through the SDL event
 * queue. The free functions at the end work out positions and aim from the scene's geometry.
 */
#include "match_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/ray.h"
#include "engine/scene_node.h"
#include "engine/timer.h"
#include "frontend/record_seeding.h"
#include "frontend/match_settings.h"
#include "frontend/record_store.h"
#include "game/collision_trace.h"
#include "game/map.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "game/player_update.h"
#include "platform/messages.h"
#include "platform/sound.h"

MatchFixture::MatchFixture() : here(TAVRINEL_RUN_DIR), log(dir.File("dabber.log").c_str()) {
    log.enabled = 0;
    // Records of the match's own, seeded alike every time: whatever record files earlier
    // runs left in the working folder do not change the names or identities of a match.
    random_seed = 4321;
    GetPlayerStore().Load(dir.File("player.rec").c_str());
    GetWeaponStore().Load(dir.File("weapon.rec").c_str());
    GetArenaStore().Load(dir.File("arena.rec").c_str());
    GetKeyboardStore().Load(dir.File("keyboard.rec").c_str());
    SeedDefaultRecords();
    ResetDefaultKeys();
    SetSelectedPlayer(0);
    // Seeded a second time, so the match's draws begin at the same point however many the record
    // seeding used up.
    random_seed = 1234;
    platform::HoldSoundOutput(true);
    // Events left by an earlier test go first; the pointer is then centred through the same queue.
    platform::DiscardMessages();
    MouseTo(320, 240);
}

MatchFixture::~MatchFixture() {
    // The match holds a plain pointer to the cache, so it has to go before the cache is released.
    game.reset();
    cache.Release();
    platform::DiscardMessages();
    platform::HoldSoundOutput(false);
}

void MatchFixture::Step(uint32_t ms) {
    clock.AdvanceMs(ms);
    platform::AdvanceSound(ms);
}

bool MatchFixture::Start(int32_t level, int32_t gameType, int32_t gunModel, int32_t ammunition, RenderDevice* use) {
    game = std::make_unique<GameLocal>(&log);
    game->renderContext->width = 640;
    game->renderContext->height = 480;
    game->renderContext->device = use ? use : &device;
    // A device passed in by the caller must already be open; only the fixture's own is opened
    // here.
    if (!use) device.Open(640, 480);
    game->input->keyboard = &keyboard;
    game->input->mouse = &mouse;
    game->animationCache = &cache;
    game->timeLimitMinutes = 20;
    game->pointsToWin = gameType == GAMETYPE_FFA ? 12 : gameType == GAMETYPE_ATTACK_DEFEND ? 2 : 3;
    if (!InitStartGame(game.get())) return false;
    return StartGameWithSettings(game.get(), level, 0, gunModel, 0, gameType, ammunition);
}

// The 300 frames of 16 ms allow 4800 ms, enough for the countdown. If it has not ended by then,
// the player is returned still respawning.
Player* MatchFixture::LocalAlone() {
    SetupRoundPlayers(game.get());
    game->restartRound = 0;
    Player* local = game->players[0];
    // The countdown of the round start runs out over four seconds of frames.
    for (int32_t i = 0; i < 300 && local->respawning; ++i) Frame(16);
    return local;
}

void MatchFixture::Frame(uint32_t ms) {
    Step(ms);
    Fetch();
    // One turn of the match loop without its messages and keys.
    RenderDevice* d = game->renderContext->device;
    d->Frame(FRAME_BEGIN);
    const Vector3 clear(0.05f, 0.05f, 0.05f);
    d->SetClearColour(&clear);
    d->SetViewportRect(-1, -1, 641, 481);
    if (game->skyArena == 2)
        d->ClearAll();
    else
        d->Clear(CLEAR_KEEP_COLOUR);
    UpdateGameFrame(game.get());
    d->Frame(FRAME_END);
    // The recordings are dropped after each frame, so they do not pile up over a long match and a
    // test cannot read them once this returns.
    device.log.clear();
    device.drawnMeshes.clear();
}

void MatchFixture::Update(Player* player, uint32_t ms) {
    Step(ms);
    Fetch();
    UpdatePlayer(player);
}

void MatchFixture::Key(SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    // A failed assertion leaves only this function, before the fetch; the calling test carries on.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Fetch();
}

void MatchFixture::MouseTo(int32_t x, int32_t y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Fetch();
}

void MatchFixture::Button(uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 320;
    e.button.y = 240;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Fetch();
}

void MatchFixture::Fetch() {
    while (platform::WaitingMessage()) {
        platform::Message m;
        platform::GetMessage(&m);
    }
}

void PlaceAt(Player* player, float x, float y, float z) {
    player->root->position = {x, y, z};
    player->previousPosition = player->root->position;
}

// Tries 16 headings 22.5 degrees apart, starting at +x (i = 4 is +z), and takes the first open
// one. When all are blocked, `out` is left untouched.
bool OpenDirection(Map& map, const Vector3& from, Vector3& out) {
    for (int32_t i = 0; i < 16; ++i) {
        float a = float(i) * 3.14159265f / 8;
        Ray ray;
        ray.origin = from.Plus({0, 19, 0});
        ray.direction = {std::cos(a), 0, std::sin(a)};
        RayHit hit;
        if (TraceWorld(hit, map.scene, ray, 400, TRACE_ALL, TRACE_SKIP_NOTHING) &&
            ray.hit.Minus(ray.origin).Length() < 400)
            continue;
        out = ray.direction;
        return true;
    }
    return false;
}

bool DrawnBodyPoint(const Player& player, const Vector3& viewer, float height, BodyPoint& out) {
    if (!player.mesh || !player.mesh->mesh || !player.root) return false;
    const MeshObject& object = *player.mesh;
    const Mesh& mesh = *object.mesh;
    out.low = 1e9f, out.high = -1e9f;
    for (int32_t v = 0; v < mesh.vertexCount; ++v) {
        float y = mesh.vertices[v].position.Transformed(object.world).y;
        out.low = std::min(out.low, y), out.high = std::max(out.high, y);
    }
    // With low 10, high 50 and height 0.75, y is 40.
    const float y = out.low + height * (out.high - out.low);
    const Vector3 at = player.root->position;
    const Vector3 view = NormalizedVector(Vector3(at.x - viewer.x, 0, at.z - viewer.z));
    const Vector3 across(-view.z, 0, view.x);
    float left = 1e9f, right = -1e9f;
    for (int32_t v = 0; v < mesh.vertexCount; ++v) {
        Vector3 p = mesh.vertices[v].position.Transformed(object.world);
        // Vertices seldom lie exactly at y, so a band 3 units thick stands in for the slice.
        if (std::fabs(p.y - y) > 1.5f) continue;
        float side = p.Minus(at).Dot(across);
        left = std::min(left, side), right = std::max(right, side);
    }
    // An empty band leaves left at 1e9 and right at -1e9, and a single vertex makes them equal;
    // both fail here, with low and high already written.
    if (!(left < right)) return false;
    out.across = (left + right) / 2;
    out.point = at.Plus(across.Scaled(out.across));
    out.point.y = y;
    return true;
}

void AimPelletAt(Player& shooter, const Vector3& point) {
    // The target is taken at the root's own height, so that the turn is purely horizontal.
    Player::FacePoint(shooter.root, {point.x, shooter.root->position.y, point.z});
    const Vector3 muzzle = shooter.root->position.Plus({0, 19, 0});
    const float run = std::hypot(point.x - muzzle.x, point.z - muzzle.z);
    // With the muzzle at 19, the point at 9 and a run of 10, the line drops 45 degrees and the
    // pitch is 53. A point above the muzzle gives a pitch below 8.
    shooter.pitch = 8 + std::atan((muzzle.y - point.y) / run) * 180 / 3.14159265f;
}
