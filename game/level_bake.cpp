#include "game/level_bake.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/prelight.h"
#include "engine/ray.h"
#include "engine/scene_node.h"

namespace {

// Boxes are widened by this much (plus a share of their coordinates' size), so that a point
// the polygon test accepts by rounding on a polygon's edge still lies inside its box.
constexpr float BOX_PAD = 0.05f;
constexpr float BOX_PAD_RELATIVE = 1e-5f;
constexpr int32_t LEAF_POLYGONS = 4;

struct Box {
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    void Grow(const Vector3& p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    void Grow(const Box& b) {
        Grow(b.lo);
        Grow(b.hi);
    }
    void Pad() {
        float size = std::max(
            {std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x), std::fabs(hi.y), std::fabs(hi.z)});
        float pad = BOX_PAD + BOX_PAD_RELATIVE * size;
        lo = {lo.x - pad, lo.y - pad, lo.z - pad};
        hi = {hi.x + pad, hi.y + pad, hi.z + pad};
    }
};

// Whether the ray (t >= 0) meets the box. An axis the ray runs parallel to only asks whether
// the origin lies within the box's slab.
bool RayMeetsBox(const Vector3& o, const Vector3& d, const Box& box) {
    float enter = 0, leave = 1e30f;
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    const float los[3] = {box.lo.x, box.lo.y, box.lo.z}, his[3] = {box.hi.x, box.hi.y, box.hi.z};
    for (int a = 0; a < 3; ++a) {
        if (ds[a] == 0) {
            if (os[a] < los[a] || os[a] > his[a]) return false;
            continue;
        }
        float t1 = (los[a] - os[a]) / ds[a], t2 = (his[a] - os[a]) / ds[a];
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        if (enter > leave) return false;
    }
    return true;
}

class PolygonTree {
public:
    explicit PolygonTree(const Mesh& mesh) : mesh(&mesh) {
        for (int32_t p = 0; p < mesh.polygonCount; ++p) {
            const Polygon& polygon = mesh.polygons[p];
            if (polygon.cornerCount < 1 || !polygon.corners) continue;
            Box box;
            for (int32_t k = 0; k < polygon.cornerCount; ++k) box.Grow(polygon.corners[k]->position);
            box.Pad();
            items.push_back({p, box});
        }
        if (!items.empty()) Build(0, int32_t(items.size()));
    }

    // Whether any polygon of the mesh is hit, through the engine's own polygon test.
    bool AnyHit(Ray& ray) const {
        if (nodes.empty()) return false;
        // Median splits keep the depth near log2 of the polygon count; each visit pushes two.
        int32_t stack[128];
        int32_t top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes[size_t(stack[--top])];
            if (!RayMeetsBox(ray.origin, ray.direction, node.box)) continue;
            if (node.count > 0) {
                for (int32_t i = node.first; i < node.first + node.count; ++i) {
                    if (!IntersectRayPolygon(ray, mesh->polygons[items[size_t(i)].polygon])) continue;
                    // The engine's trace counts a hit only nearer than its start distance.
                    if (ray.hit.Minus(ray.origin).Length() < 1e7f) return true;
                }
                continue;
            }
            stack[top++] = node.left;
            stack[top++] = node.right;
        }
        return false;
    }

private:
    struct Item {
        int32_t polygon;
        Box box;
    };
    struct Node {
        Box box;
        int32_t first = 0, count = 0;  // a leaf's items
        int32_t left = 0, right = 0;   // an inner node's children
    };

    int32_t Build(int32_t first, int32_t count) {
        int32_t index = int32_t(nodes.size());
        nodes.push_back(Node());
        Box box, centres;
        for (int32_t i = first; i < first + count; ++i) {
            const Box& b = items[size_t(i)].box;
            box.Grow(b);
            centres.Grow(b.lo.Plus(b.hi).Scaled(0.5f));
        }
        nodes[size_t(index)].box = box;
        if (count <= LEAF_POLYGONS) {
            nodes[size_t(index)].first = first;
            nodes[size_t(index)].count = count;
            return index;
        }
        Vector3 extent = centres.hi.Minus(centres.lo);
        int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
        auto key = [axis](const Item& it) {
            const Box& b = it.box;
            return axis == 0 ? b.lo.x + b.hi.x : axis == 1 ? b.lo.y + b.hi.y : b.lo.z + b.hi.z;
        };
        int32_t half = count / 2;
        std::nth_element(items.begin() + first, items.begin() + first + half, items.begin() + first + count,
                         [&](const Item& a, const Item& b) { return key(a) < key(b); });
        int32_t left = Build(first, half);
        int32_t right = Build(first + half, count - half);
        nodes[size_t(index)].left = left;
        nodes[size_t(index)].right = right;
        return index;
    }

    const Mesh* mesh;
    std::vector<Item> items;
    std::vector<Node> nodes;
};

struct Occluder {
    MeshObject* object;
    Matrix4 toLocal;
    PolygonTree tree;
};

// The engine's shadow test: the budget counted the same way, then whether anything of the
// lit objects lies on the ray from the vertex toward the light.
bool Shadowed(void* context, const Vector3& lightWorld, const Vector3& vertexWorld) {
    const auto& occluders = *static_cast<const std::vector<Occluder>*>(context);
    if (++prelight_test_count > PRELIGHT_TEST_BUDGET) return true;
    Ray ray;
    ray.origin = vertexWorld;
    ray.direction = NormalizedVector(lightWorld.Minus(vertexWorld));
    for (const Occluder& o : occluders) {
        Ray local;
        local.origin = ray.origin.Transformed(o.toLocal);
        local.direction = ray.origin.Plus(ray.direction).Transformed(o.toLocal).Minus(local.origin);
        local.direction.Normalize();
        if (!IntersectRaySphere(local, Sphere{{0, 0, 0}, o.object->radius})) continue;
        if (o.tree.AnyHit(local)) return true;
    }
    return false;
}

}  // namespace

void BakeLevelLighting(ObjectSet* set, const Vector3& lightPosition, const Vector3& lightColour) {
    prelight_test_count = 0;
    if (!set || !set->GetScene()) return;
    Scene* scene = set->GetScene();
    std::vector<MeshObject*> objects;
    for (auto* link = set->meshObjects.head; link; link = link->next) objects.push_back(link->item);
    // The world matrices the bake will use (it updates the scene again, to the same values).
    scene->Update();
    std::vector<Occluder> occluders;
    occluders.reserve(objects.size());
    for (MeshObject* object : objects)
        if (object && object->kind == NODE_MESH && object->mesh)
            occluders.push_back({object, RelativeMatrix(IdentityMatrix(), object->world), PolygonTree(*object->mesh)});
    PrelightMeshObjects(scene, objects.data(), int32_t(objects.size()), lightPosition, lightColour, Shadowed,
                        &occluders);
}
