/*
 * Casts sixteen level rays, 22.5 degrees apart, to find an open direction or a wall around a
 * point, and counts the pellets in a pool. Both searches write their out-parameters only on
 * success, so check the result first.
 */
#include "match_scenes.h"

#include <cmath>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/ray.h"
#include "engine/scene_node.h"
#include "game/collision_trace.h"
#include "game/gun.h"
#include "game/map.h"

// Takes the first clear direction, not the most open: i = 0 looks along +x, i = 4 along +z.
bool OpenDirection(Map& map, const Vector3& from, float lift, float clear, Vector3& out) {
    for (int i = 0; i < 16; ++i) {
        float a = float(i) * 3.14159265f / 8;
        Ray ray;
        ray.origin = from.Plus({0, lift, 0});
        ray.direction = {std::cos(a), 0, std::sin(a)};
        RayHit hit;
        if (TraceWorld(hit, map.scene, ray, clear, TRACE_ALL, TRACE_SKIP_NOTHING) &&
            ray.hit.Minus(ray.origin).Length() < clear)
            continue;
        out = ray.direction;
        return true;
    }
    return false;
}

bool NearbyWall(Map& map, const Vector3& from, float nearest, float farthest, Vector3& found, Vector3& normal) {
    float best = farthest;
    bool any = false;
    for (int i = 0; i < 16; ++i) {
        float a = float(i) * 3.14159265f / 8;
        Ray ray;
        ray.origin = from;
        ray.direction = {std::cos(a), 0, std::sin(a)};
        RayHit hit;
        if (!TraceWorld(hit, map.scene, ray, farthest, TRACE_MOVEMENT, TRACE_SKIP_NOTHING)) continue;
        float d = ray.hit.Minus(from).Length();
        // Keeps the closest hit in [nearest, farthest); on a tie the earlier direction stays.
        if (d < nearest || d >= best) continue;
        const Polygon& p = *hit.polygon;
        const Matrix4& w = hit.object->world;
        Vector3 n = TriangleNormal(p.corners[0]->position.Transformed(w), p.corners[1]->position.Transformed(w),
                                   p.corners[2]->position.Transformed(w));
        n.y = 0;
        // A level floor has no normal left once y is dropped, so it can't become the best.
        if (n.Length() < 1e-3f) continue;
        n.Normalize();
        // Turns the normal back towards `from`, whichever way the corners wind.
        if (n.Dot(ray.direction) > 0) n = n.Negated();
        best = d;
        found = ray.hit;
        normal = n;
        any = true;
    }
    return any;
}

// A launchTime of 0 marks a free slot; `pool` must hold PELLET_POOL_SIZE entries.
int PelletsInFlight(const Pellet* pool) {
    int n = 0;
    for (int i = 0; i < PELLET_POOL_SIZE; ++i) n += pool[i].launchTime != 0;
    return n;
}
