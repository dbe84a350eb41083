// A match as the launch builds it, on the generated content and the recording device, with
// the clock stepped through the timer seam, Random seeded and input pushed as platform
// events that reach the real keyboard and mouse hooks. The sound output is held and mixed
// as the clock steps, so that a sound ends at the same simulated time on every machine
// (the sounds' random picks draw on the match's Random).
#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "common/fake_clock.h"
#include "common/recording_device.h"
#include "common/temp_dir.h"
#include "engine/vector.h"
#include "game/game_local.h"
#include "game/log.h"
#include "game/vertex_animation_cache.h"
#include "support/keyboard.h"
#include "support/mouse.h"

struct Player;

class MatchFixture {
public:
    // Levels of "resource.dat": 0 hilltop, 1 bunker, 2 gloomy, 3 ghetto, 4 irish.
    MatchFixture();
    ~MatchFixture();

    // Builds the match object and starts the match; false when it is not running.
    bool Start(int32_t level, int32_t gameType, int32_t gunModel = 1, int32_t ammunition = 120,
               RenderDevice* device = nullptr);
    // The local player alone, placed by the round start, its countdown waited out.
    Player* LocalAlone();
    // Steps the clock and runs one turn's frame as the loop draws it.
    void Frame(uint32_t ms = 16);
    void Frames(int32_t count, uint32_t ms = 16) {
        for (int32_t i = 0; i < count; ++i) Frame(ms);
    }
    // Steps the clock and updates one player the way the frame does.
    void Update(Player* player, uint32_t ms = 16);

    // Input as the player gives it: events fetched by the message calls into the hooks.
    static void Key(SDL_Scancode scancode, bool down);
    static void MouseTo(int32_t x, int32_t y);
    static void Button(uint8_t button, bool down);
    static void Fetch();

    ScopedWorkingDir here;
    TempDir dir;
    FakeClock clock;
    Keyboard keyboard;
    Mouse mouse;
    RecordingDevice device;
    Log log;
    VertexAnimationCache cache;
    std::unique_ptr<GameLocal> game;

private:
    // Advances the clock and the sound mix by `ms`.
    void Step(uint32_t ms);
};

class Map;
// A horizontal direction from `from` with nothing within 400 units at the muzzle's height.
bool OpenDirection(Map& map, const Vector3& from, Vector3& out);

// The middle of a player's body as it is drawn (the mesh's positions through the matrix it
// is drawn with) at `height` of the drawn body's height from its feet, as seen from
// `viewer`: halfway across what lies at that height. False when nothing does.
struct BodyPoint {
    Vector3 point;
    float low = 0, high = 0;  // the drawn body's lowest and highest points
    float across = 0;         // how far right of the root (as the viewer sees it) the point lies
};
bool DrawnBodyPoint(const Player& player, const Vector3& viewer, float height, BodyPoint& out);
// Turns the shooter toward the point and pitches its gun so that the pellet's line (from 19
// above its root, pitch - 8 degrees down) meets it.
void AimPelletAt(Player& shooter, const Vector3& point);

// Places a player's root and forgets where it came from (a scenario's starting point).
void PlaceAt(Player* player, float x, float y, float z);
