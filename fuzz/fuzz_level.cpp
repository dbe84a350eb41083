// The whole level pipeline over arbitrary bytes: the level file is loaded as a match loads
// it (welded, baked with the arena's light, divided, its lights dimmed, the collision list
// built and its scene made), then traced through in every trace mode between the places
// of its nodes and from each of them outward, then freed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ray.h"
#include "engine/scene_node.h"
#include "engine/texture.h"
#include "game/collision_trace.h"
#include "game/game_local.h"
#include "game/map.h"

namespace {
// Texture names come from the input; a missing one must not end the run.
void IgnoreMissingTexture(const char*) {}

const std::string& InputPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fuzz_level_" + std::to_string(getpid()) + ".3ds")).string();
    return path;
}

// The first places of listed nodes, and a point beside them.
std::vector<Vector3> Places() {
    std::vector<Vector3> places;
    for (int32_t i = 0; i < collidable_count && places.size() < 6; ++i)
        if (SceneNode* node = collidable_nodes[i]) places.push_back(node->WorldPosition());
    places.push_back({0, 0, 0});
    places.push_back({1000, 50, -1000});
    return places;
}

void Trace(SceneNode* root, const Vector3& from, Vector3 direction, float range) {
    if (direction.Length() <= 0) return;
    direction.Normalize();
    for (int32_t mode : {TRACE_ALL, TRACE_MOVEMENT, TRACE_PELLET}) {
        Ray ray;
        ray.origin = from;
        ray.direction = direction;
        RayHit hit;
        hit.Clear();
        TraceWorld(hit, root, ray, range, mode, mode == TRACE_PELLET ? "rail" : TRACE_SKIP_NOTHING);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetMissingTextureHandler(IgnoreMissingTexture);
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    TextureLibrary library;
    {
        Map map;
        if (map.Load(InputPath().c_str(), "", "/nonexistent/", &library)) {
            CollisionFrame frame;
            const std::vector<Vector3> places = Places();
            const Vector3 outward[] = {{0, -1, 0}, {0.3f, -0.2f, 0.9f}};
            // A trace is as dear as the level is large: from each place to the next and
            // outward.
            for (size_t i = 0; i < places.size(); ++i) {
                const Vector3& a = places[i];
                const Vector3& b = places[(i + 1) % places.size()];
                Vector3 d = {b.x - a.x, b.y - a.y, b.z - a.z};
                Trace(map.scene, a, d, d.Length());
                for (const Vector3& o : outward) Trace(map.scene, a, o, 5000.0f);
            }
        }
    }
    // The textures the level named, as the match frees them after the level.
    DeleteLibraryTextures(library);
    std::remove(InputPath().c_str());
    return 0;
}
