/*
 * Finds the nearest polygon along a ray by brute force. Collidable nodes pass a name filter chosen
 * by mode, then a range cull and a sphere test, before each polygon is tried in the mesh's own
 * space. The nearest hit so far carries over from node to node, and the ray gets its world point
 * only at the end.
 */
#include "plain_trace.h"

#include <cstring>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/scene_node.h"
#include "game/collision_trace.h"

bool PlainTraceWorld(RayHit& hit, Ray& ray, float range, int32_t mode, const char* skipName) {
    auto skipped = [mode, skipName](const char* name) {
        // A null skipName matches nothing.
        auto is = [name](const char* other) { return other && std::strcmp(name, other) == 0; };
        switch (mode) {
            case TRACE_MOVEMENT:
                return is("PlayerMesh") || is("BotPlayer") || is("redflag") || is("blueflag") || is("water") ||
                       is(skipName);
            case TRACE_PELLET:
                return std::strncmp(name, "RailBounce", 10) == 0 || is("water") || is("Light") || is("Light01") ||
                       is("Light02") || is(skipName);
            // Other modes ignore skipName too.
            default: return false;
        }
    };
    hit.Clear();
    float best = 1e7f;
    Vector3 bestWorld;
    for (int32_t i = 0; i < collidable_count + COLLISION_DYNAMIC_SLOTS; ++i) {
        SceneNode* node = collidable_nodes[i];
        if (!node || node->kind != NODE_MESH) continue;
        if (skipped(node->name.Get())) continue;
        // Range culls nodes, not hits: with range 100 and radius 50, a centre 140 away still
        // passes.
        if (node->WorldPosition().Minus(ray.origin).Length() > range + node->radius) continue;
        auto* object = dynamic_cast<MeshObject*>(node);
        if (!object || !object->mesh) continue;
        Ray local = RayIntoObject(ray, RelativeMatrix(IdentityMatrix(), object->world));
        if (!RayHitsSphere(local, Sphere{{0, 0, 0}, object->radius})) continue;
        object->mesh->RefreshPolygonNormals();
        const Mesh& mesh = *object->mesh;
        for (int32_t p = 0; p < mesh.polygonCount; ++p) {
            if (!RayHitsPolygon(local, mesh.polygons[p])) continue;
            // Measured in object space, so distances compare between objects only if their world
            // matrices do not scale.
            float d = local.hit.Minus(local.origin).Length();
            // On a tie the earlier polygon stays.
            if (d >= best) continue;
            best = d;
            bestWorld = local.hit.Transformed(object->world);
            hit.object = object;
            hit.polygon = &mesh.polygons[p];
        }
    }
    if (!hit.polygon) return false;
    ray.hit = bestWorld;
    return true;
}
