#include "game/collision_trace.h"

#include <cstring>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/scene_node.h"

SceneNode* collidable_nodes[COLLISION_LIST_SIZE] = {};
int32_t collidable_count = 0;

void CollectCollidables(SceneNode* node) {
    for (; node; node = node->nextSibling) {
        if ((node->kind == NODE_CAMERA || node->kind == NODE_MESH || node->kind == NODE_KIND7) &&
            collidable_count < COLLISION_STATIC_LIMIT)
            collidable_nodes[collidable_count++] = node;
        if (!(node->flags & NODEFLAG_NO_DESCEND)) CollectCollidables(node->firstChild);
    }
}

void BuildCollisionList(SceneNode* root) {
    collidable_count = 0;
    CollectCollidables(root);
    for (int32_t i = 0; i < COLLISION_DYNAMIC_SLOTS; ++i) collidable_nodes[collidable_count + i] = nullptr;
}

void SetDynamicCollider(int32_t slot, MeshObject* mesh) {
    if (slot < 0 || slot >= COLLISION_DYNAMIC_SLOTS) return;
    collidable_nodes[collidable_count + slot] = mesh;
}

void ClearDynamicCollider(int32_t slot) { SetDynamicCollider(slot, nullptr); }

bool RayHitsPolygon(Ray& ray, const Polygon& polygon) {
    int32_t n = polygon.cornerCount;
    if (n < 1 || !polygon.corners) return false;
    const Vector3& normal = polygon.normal;
    float facing = ray.direction.Dot(normal);
    if (!(facing < 0)) return false;
    float t = (normal.Dot(polygon.corners[0]->position) - normal.Dot(ray.origin)) / facing;
    if (t < 0) return false;
    Vector3 point = ray.origin.Plus(ray.direction.Scaled(t));
    float normalLength = normal.Length();
    for (int32_t i = 0; i < n; ++i) {
        const Vector3& a = polygon.corners[i]->position;
        const Vector3& b = polygon.corners[i + 1 < n ? i + 1 : 0]->position;
        Vector3 edge = b.Minus(a);
        // |edge| x |normal| x the point's distance inside the edge line.
        float inside = Cross(edge, point.Minus(a)).Dot(normal);
        if (inside < -TRACE_EDGE_MARGIN * edge.Length() * normalLength) return false;
    }
    ray.hit = point;
    return true;
}

namespace {

bool Same(const char* name, const char* other) { return other && std::strcmp(name, other) == 0; }

// Most level nodes match none of the fixed names: the first letter rejects them without a
// string comparison each (the filter runs for every node of every trace).
bool Skipped(const char* name, int32_t mode, const char* skipName) {
    switch (mode) {
        case TRACE_MOVEMENT:
            switch (name[0]) {
                case 'P':
                    if (Same(name, "PlayerMesh")) return true;
                    break;
                case 'B':
                    if (Same(name, "BotPlayer")) return true;
                    break;
                case 'r':
                    if (Same(name, "redflag")) return true;
                    break;
                case 'b':
                    if (Same(name, "blueflag")) return true;
                    break;
                case 'w':
                    if (Same(name, "water")) return true;
                    break;
                default: break;
            }
            return Same(name, skipName);
        case TRACE_PELLET:
            switch (name[0]) {
                case 'R':
                    if (std::strncmp(name, "RailBounce", 10) == 0) return true;
                    break;
                case 'w':
                    if (Same(name, "water")) return true;
                    break;
                case 'L':
                    if (Same(name, "Light") || Same(name, "Light01") || Same(name, "Light02")) return true;
                    break;
                default: break;
            }
            return Same(name, skipName);
        default: return false;
    }
}

// The inverse of each listed node's world matrix, kept with the matrix it was made from:
// level geometry does not move, so most traces reuse it instead of inverting again. The
// inverse depends on the matrix alone, so a slot that now holds another node stays right.
struct LocalFrame {
    Matrix4 world;
    Matrix4 toLocal;
    bool made = false;
};
LocalFrame local_frames[COLLISION_LIST_SIZE];

const Matrix4& ToLocal(int32_t slot, const Matrix4& world) {
    LocalFrame& frame = local_frames[slot];
    if (!frame.made || std::memcmp(&frame.world, &world, sizeof(Matrix4)) != 0) {
        frame.world = world;
        frame.toLocal = RelativeMatrix(IdentityMatrix(), world);
        frame.made = true;
    }
    return frame.toLocal;
}

}  // namespace

bool TraceWorld(RayHit& hit, SceneNode* root, Ray& ray, float range, int32_t mode, const char* skipName) {
    (void)root;
    hit.Clear();
    float best = 1e7f;
    Vector3 bestWorld;
    for (int32_t i = 0; i < collidable_count + COLLISION_DYNAMIC_SLOTS; ++i) {
        SceneNode* node = collidable_nodes[i];
        if (!node || node->kind != NODE_MESH) continue;
        // The range cull before the names: it is arithmetic, and removes most nodes.
        if (node->WorldPosition().Minus(ray.origin).Length() > range + node->radius) continue;
        if (Skipped(node->name.Get(), mode, skipName)) continue;
        // The sky is a mesh-kind node without a mesh object's geometry.
        auto* object = dynamic_cast<MeshObject*>(node);
        if (!object || !object->mesh) continue;

        const Matrix4& toLocal = ToLocal(i, object->world);
        Ray local;
        local.origin = ray.origin.Transformed(toLocal);
        local.direction = ray.origin.Plus(ray.direction).Transformed(toLocal).Minus(local.origin);
        local.direction.Normalize();
        if (!RayHitsSphere(local, Sphere{{0, 0, 0}, object->radius})) continue;

        const Mesh& mesh = *object->mesh;
        for (int32_t p = 0; p < mesh.polygonCount; ++p) {
            if (!RayHitsPolygon(local, mesh.polygons[p])) continue;
            float d = local.hit.Minus(local.origin).Length();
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
