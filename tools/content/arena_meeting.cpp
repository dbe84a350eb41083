// The meeting ground: a small test fixture that stands in for every level when the builder
// runs with --meeting-ground. An open floor of the level's own ground texture inside plain
// walls, under a roof so that nothing behind a player moves, and a low stand ahead of
// free-for-all spawn point 0. Every player faces the same way when a match begins (along -x),
// so the point farthest from point 0, where a second machine rises, is point 1 on the stand,
// straight ahead of the first player; a pellet fired level from point 0 rises into a player
// standing there. The other six points lie behind point 0, nearer to it than point 1, for
// the players who rise again after a hit.
#include <cmath>

#include "tools/content/arena_common.h"
#include "tools/content/arenas.h"
#include "tools/lib/content_manifest.h"

namespace content {

namespace {

constexpr float HALF_SIZE = 420, WALL_HEIGHT = 170;
// The stand: its centre's distance ahead of point 0, half its side and its top.
constexpr float STAND_AHEAD = 200, STAND_HALF = 45, STAND_TOP = 45;

// The first of the arena's textures in the list, else its first texture.
std::string FirstOf(int arena, std::initializer_list<const char*> names) {
    const std::vector<std::string>& textures = ArenaTextures(arena);
    for (const char* name : names)
        for (const std::string& t : textures)
            if (t == name) return t;
    return textures.front();
}

}  // namespace

LevelDesign BuildMeetingGround(int arena) {
    LevelDesign level(HALF_SIZE, [](float, float) { return 0.0f; });
    // The bases (and the flags on them) stand out to the sides, out of sight of a player on
    // point 0 or on the stand who faces the other; the red one on the side that a player on
    // the stand, turning right, does not sweep past before it faces point 0.
    level.blueBase = V(0, 0, HALF_SIZE - 50);
    level.redBase = V(0, 0, -(HALF_SIZE - 50));
    level.spawnOffFlag = 60;
    level.spawnNear = 400;
    const int floor = level.Material(FirstOf(arena, {"grass.jpg", "ground.jpg", "asphalt.jpg"}));
    const int plain = level.Material(FirstOf(arena, {"concrete.jpg", "stone.jpg", "rock.jpg"}));
    AddTerrain(level, 2, 4, 200, [floor](float, float) { return floor; });
    AddPerimeter(level, WALL_HEIGHT, plain);
    ModelMesh& roof = level.NewMesh("roof");
    {
        MeshBuilder b(roof);
        b.SetUvScale(200);
        const float e = HALF_SIZE + 60;
        b.Box(V(-e, WALL_HEIGHT, -e), V(e, WALL_HEIGHT + 10, e), plain, true, 8);
    }
    ModelMesh& stand = level.NewMesh("stand");
    {
        MeshBuilder b(stand);
        b.SetUvScale(90);
        const float x0 = -STAND_AHEAD - STAND_HALF, x1 = -STAND_AHEAD + STAND_HALF;
        b.Box(V(x0, -10, -STAND_HALF), V(x1, STAND_TOP, STAND_HALF), plain, true, 4);
        level.BlockBox(x0, -STAND_HALF, x1, STAND_HALF, -10, STAND_TOP);
    }
    for (int i = 0; i < 4; ++i)
        level.Light(V(i % 2 ? 250.0f : -250.0f, WALL_HEIGHT - 30, i < 2 ? 250.0f : -250.0f), V(0.9f, 0.9f, 0.9f), 700);
    level.PlanGrid(120, 30);
    // Point 0 where the first player rises; point 1 on the stand; the rest behind point 0.
    level.ffaSpawnPlaces = {{0, 0}, {-STAND_AHEAD, 0}};
    for (int k = 0; k < 6; ++k) {
        const float a = -1.2f + 0.48f * float(k);
        level.ffaSpawnPlaces.push_back({120 * std::cos(a), 120 * std::sin(a)});
    }
    return level;
}

}  // namespace content
