// The shipped characters under their own animations: a trace that reaches a player's mesh
// looks at its polygons through the boxes the stored frames give their runs, and must find
// what the plain walk over every polygon finds, for every pair of stored frames the
// animation queue blends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/scene_node.h"
#include "game/animation_bounds.h"
#include "game/animation_queue.h"
#include "game/bot.h"
#include "game/collision_trace.h"
#include "game/match_types.h"
#include "game/vertex_animation.h"
#include "plain_trace.h"

namespace {

// A character's mesh as a match loads it, standing turned and off the origin in a scene of
// its own.
struct Character {
    explicit Character(const std::string& folder) : set(new ObjectSet3DS((folder + "model.3ds").c_str(), "")) {
        object = set->GetMeshObject(0);
        if (set->loadError || !object || !object->mesh) {
            object = nullptr;
            return;
        }
        object->mesh->Weld(0.0001f);
        object->name.Assign("BotPlayer");
        object->position = {312.5f, 41, -207.25f};
        object->rotation = RotationMatrix(0, 2.1f, 0);
        object->Attach(&scene);
    }
    ~Character() {
        if (object) object->Detach();
        set->DeleteContents();
    }
    // The blend of stored frames a and b at 0 (the first step) or 0.5 (the second).
    void Blend(const VertexAnimation& animation, int32_t a, int32_t b, int32_t steps) {
        queue = AnimationQueue();
        queue.frames = {a, b};
        for (int32_t s = 0; s < steps; ++s) queue.Step(object, &animation, 0.5f, 0, nullptr);
        scene.Update();
    }
    Scene scene;
    std::unique_ptr<ObjectSet3DS> set;
    MeshObject* object = nullptr;
    AnimationQueue queue;
};

// A ray given in the mesh's own space, carried into the world.
Ray WorldRay(const MeshObject& object, const Vector3& origin, Vector3 direction) {
    direction.Normalize();
    Ray ray;
    ray.origin = origin.Transformed(object.world);
    ray.direction = origin.Plus(direction).Transformed(object.world).Minus(ray.origin);
    ray.direction.Normalize();
    return ray;
}

// Rays that touch a run's box (as the trace sees it in the mesh's space, the stored frames'
// box less the blend's centre) only along one of its twelve edges, from outside: a box that
// held too little would let them pass. Each starts a little way out and goes across the
// edge, away from both faces that meet there; half of them aim at the edge's middle, half
// at a point a third along it.
void EdgeRays(const MeshObject& object, const Vector3& low, const Vector3& high, std::vector<Ray>& rays) {
    const float lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
    for (int32_t along = 0; along < 3; ++along) {
        const int32_t u = (along + 1) % 3, v = (along + 2) % 3;
        for (int32_t su = 0; su < 2; ++su)
            for (int32_t sv = 0; sv < 2; ++sv) {
                float p[3], d[3];
                p[along] = lo[along] + (hi[along] - lo[along]) * ((su + sv) % 2 ? 0.5f : 1.0f / 3);
                p[u] = su ? hi[u] : lo[u];
                p[v] = sv ? hi[v] : lo[v];
                // Outward along u before the edge, outward along v after it.
                const float outU = su ? 1.0f : -1.0f, outV = sv ? 1.0f : -1.0f;
                d[along] = 0.1f;
                d[u] = -outU;
                d[v] = outV;
                Vector3 point(p[0], p[1], p[2]), direction(d[0], d[1], d[2]);
                Vector3 start = point.Minus(direction.Scaled(2));
                rays.push_back(WorldRay(object, start, direction));
            }
    }
}

// Rays that graze a run's faces where its corners make them: for each corner that lies
// farthest along an axis, a ray through it in the plane of that face, toward the front of
// one of the polygons it belongs to, and one beside it beyond the corner, where the traces'
// widened edge test still takes the point (nine tenths of the edge margin over the sine of
// half the corner's angle out along the corner's bisector).
void FaceRays(const MeshObject& object, const Mesh& mesh, int32_t first, int32_t end, std::vector<Ray>& rays) {
    for (int32_t axis = 0; axis < 3; ++axis)
        for (int32_t side = 0; side < 2; ++side) {
            const Polygon* best = nullptr;
            int32_t corner = 0;
            float farthest = 0;
            for (int32_t p = first; p < end; ++p) {
                const Polygon& polygon = mesh.polygons[p];
                for (int32_t k = 0; k < polygon.cornerCount; ++k) {
                    const Vector3& c = polygon.corners[k]->position;
                    float at = (axis == 0 ? c.x : axis == 1 ? c.y : c.z) * (side ? 1.0f : -1.0f);
                    if (!best || at > farthest) best = &polygon, corner = k, farthest = at;
                }
            }
            if (!best || best->cornerCount != 3) continue;
            const Vector3& a = best->corners[0]->position;
            const Vector3& b = best->corners[1]->position;
            const Vector3& c = best->corners[2]->position;
            Vector3 n = TriangleNormal(a, b, c);
            n.Normalize();
            // The normal without its part along the axis: a ray against it stays in the face.
            Vector3 d = n.Negated();
            if (axis == 0) d.x = 0;
            if (axis == 1) d.y = 0;
            if (axis == 2) d.z = 0;
            if (d.Length() < 0.05f) continue;
            d.Normalize();
            const Vector3& at = best->corners[corner]->position;
            rays.push_back(WorldRay(object, at.Minus(d.Scaled(3)), d));
            Vector3 e1 = best->corners[(corner + 1) % 3]->position.Minus(at);
            Vector3 e2 = best->corners[(corner + 2) % 3]->position.Minus(at);
            e1.Normalize();
            e2.Normalize();
            Vector3 out = e1.Plus(e2).Negated();
            float sine = std::sqrt(std::max(0.0f, (1 - e1.Dot(e2)) / 2));
            if (out.Length() < 1e-3f || sine < 1e-3f) continue;
            out.Normalize();
            Vector3 beyond = at.Plus(out.Scaled(0.9f * TRACE_EDGE_MARGIN / sine));
            rays.push_back(WorldRay(object, beyond.Minus(d.Scaled(3)), d));
        }
}

struct Answer {
    bool found = false;
    int32_t polygon = -1;
    Vector3 point, normal;
};

// The match's trace with the blend, or the plain walk, of the character in player slot 0.
Answer Trace(const Ray& from, Character& character, bool plain) {
    SetDynamicCollider(0, character.object, plain ? nullptr : &character.queue.blend);
    Ray ray = from;
    RayHit hit;
    Answer answer;
    answer.found = plain ? PlainTraceWorld(hit, ray, 500, TRACE_ALL, TRACE_SKIP_NOTHING)
                         : TraceWorld(hit, nullptr, ray, 500, TRACE_ALL, TRACE_SKIP_NOTHING);
    ClearDynamicCollider(0);
    if (answer.found) {
        answer.polygon = int32_t(hit.polygon - character.object->mesh->polygons);
        answer.point = ray.hit;
        answer.normal = hit.polygon->normal;
    }
    return answer;
}

class CharacterTrace : public ::testing::TestWithParam<int32_t> {
protected:
    CharacterTrace() : here(TAVRINEL_RUN_DIR) { BuildCollisionList(&level); }
    ~CharacterTrace() override { BuildCollisionList(nullptr); }
    ScopedWorkingDir here;
    Scene level;
};

}  // namespace

// Each stored frame with the next, and each animation's last frame with its first (an
// animation played again). The traced copy and the walked copy are blended alike; the traced
// one makes only the normals of the runs it tests, and they must be the walk's to the bit.
TEST_P(CharacterTrace, BoxedRunsFindWhatThePlainWalkFindsInEveryBlend) {
    const std::string folder = CHARACTER_FOLDERS[GetParam()];
    VertexAnimation animation;
    ASSERT_TRUE(LoadPVF(animation, (folder + "model.pvf").c_str(), nullptr)) << folder;
    Character traced(folder), plain(folder);
    ASSERT_NE(traced.object, nullptr) << folder;
    ASSERT_NE(plain.object, nullptr) << folder;
    ASSERT_EQ(traced.object->mesh->vertexCount, animation.vertexCount) << folder;

    // Each pair at one point of its blend, the start (where the stored frame itself lies on
    // the faces of its boxes) and the middle taking turns.
    struct Pair {
        int32_t a, b, steps;
    };
    std::vector<Pair> pairs;
    for (int32_t f = 0; f + 1 < animation.frameCount; ++f) pairs.push_back({f, f + 1, 1 + f % 2});
    for (const AnimationRange& range : CHARACTER_ANIMATIONS)
        if (range.last < animation.frameCount)
            for (int32_t steps = 1; steps <= 2; ++steps) pairs.push_back({range.last, range.first, steps});

    int64_t rayCount = 0, hits = 0, boxedRuns = 0;
    for (const auto& [a, b, steps] : pairs) {
        SCOPED_TRACE(::testing::Message() << folder << " frames " << a << " and " << b << ", step " << steps);
        traced.Blend(animation, a, b, steps);
        plain.Blend(animation, a, b, steps);
        const AnimationBlend& blend = traced.queue.blend;
        ASSERT_TRUE(blend.Holds(*traced.object->mesh));
        Mesh& mesh = *traced.object->mesh;
        AnimationBounds* bounds = AnimationBounds::Of(animation, mesh);
        ASSERT_NE(bounds, nullptr);
        const uint64_t boxed = bounds->BoxedRuns(blend.frameA, blend.frameB);
        std::vector<Ray> rays;
        for (int32_t r = 0; r < bounds->RunCount(); ++r) {
            const int32_t first = r * bounds->RunLength();
            const int32_t end = std::min(first + bounds->RunLength(), mesh.polygonCount);
            if (!(boxed & (uint64_t(1) << r))) continue;
            ++boxedRuns;
            Vector3 low, high;
            bounds->RunBox(blend.frameA, blend.frameB, r, low, high);
            EdgeRays(*traced.object, low.Minus(blend.centre), high.Minus(blend.centre), rays);
            FaceRays(*plain.object, *plain.object->mesh, first, end, rays);
        }
        for (size_t i = 0; i < rays.size(); ++i) {
            Answer got = Trace(rays[i], traced, false);
            Answer expected = Trace(rays[i], plain, true);
            ASSERT_EQ(got.found, expected.found) << "ray " << i;
            if (!got.found) continue;
            ++hits;
            ASSERT_EQ(got.polygon, expected.polygon) << "ray " << i;
            ASSERT_EQ(std::memcmp(&got.point, &expected.point, sizeof(Vector3)), 0) << "ray " << i;
            ASSERT_EQ(std::memcmp(&got.normal, &expected.normal, sizeof(Vector3)), 0) << "ray " << i;
        }
        rayCount += int64_t(rays.size());
    }
    EXPECT_GT(boxedRuns, 0) << "the runs' boxes must stand for the polygons";
    EXPECT_GT(hits, rayCount / 4) << "the rays must meet the character";
}

INSTANTIATE_TEST_SUITE_P(Characters, CharacterTrace, ::testing::Range(0, 4));
