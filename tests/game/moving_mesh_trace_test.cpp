// Traces that reach a player mesh its vertex animation moves: they look at its polygons
// through the boxes the animation's stored frames give them, and must find what the plain
// walk over every polygon finds, in every blend of two frames: on a mesh made to show the
// edge cases, and on the shipped characters under their own animations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "engine/geometry_fixtures.h"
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
#include "tools/lib/vertex_animation_file.h"

namespace {

// The mesh in the stored frames' space: a fin facing -z whose last corner alone sticks out
// past the rest of its run, a floor plate facing up (with the fin, two runs of polygons), a
// roof plate above it facing down, and a sliver whose sharp corner points along -x: the
// traces' widened edge test takes points up to 2 units beyond that corner.
std::vector<std::vector<Vector3>> Shape() {
    std::vector<std::vector<Vector3>> polygons = {{{1.5f, 0.5f, 1}, {1.5f, 2, 1}, {2.6f, 1.2f, 1}}};
    for (auto& p : GridPolygons(-2, -2, 2, 2, 4, 0)) polygons.push_back(p);
    for (auto& p : GridPolygons(-2, -2, 2, 2, 2, 3, false)) polygons.push_back(p);
    polygons.push_back({{-3, 1, 0}, {1, 1, 0.002f}, {1, 1, -0.002f}});
    return polygons;
}
constexpr int32_t FIRST_FLOOR = 1, FLOOR_POLYGONS = 32;
constexpr int32_t FIRST_ROOF = FIRST_FLOOR + FLOOR_POLYGONS, ROOF_POLYGONS = 8;

Vector3 Turned(const Vector3& p, float yaw, float pitch) {
    Vector3 q(p.x * std::cos(yaw) + p.z * std::sin(yaw), p.y, -p.x * std::sin(yaw) + p.z * std::cos(yaw));
    return {q.x, q.y * std::cos(pitch) - q.z * std::sin(pitch), q.y * std::sin(pitch) + q.z * std::cos(pitch)};
}

// Frame 0 is the shape itself; the others turn and move it, and frame 3 lifts the roof on
// its own. `shift` moves every frame.
content::VertexAnimationFile Frames(const Vector3& shift) {
    const auto shape = Shape();
    content::VertexAnimationFile file;
    for (int32_t f = 0; f < 4; ++f) {
        std::vector<Vector3> positions;
        int32_t polygon = 0;
        for (const auto& corners : shape) {
            for (const Vector3& c : corners) {
                Vector3 p = c;
                if (f == 1 || f == 3) p = Turned(c, 0.3f, 0).Plus({0.7f, 0.2f, -0.4f});
                if (f == 2) p = Turned(c, 0, 0.25f).Plus({-0.5f, 0.1f, 0.6f});
                if (f == 3 && polygon >= FIRST_ROOF && polygon < FIRST_ROOF + ROOF_POLYGONS)
                    p = p.Plus({0, 1.0f, 0.5f});
                positions.push_back(p.Plus(shift));
            }
            ++polygon;
        }
        file.frames.push_back(positions);
    }
    file.vertexCount = int32_t(file.frames[0].size());
    return file;
}

bool Load(VertexAnimation& animation, const content::VertexAnimationFile& file) {
    std::string bytes = file.Encode();
    return LoadPVFFromMemory(animation, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "test.pvf",
                             nullptr);
}

// Two copies of one player: the traced one gives the trace its blend, the other is traced
// as every polygon of it.
struct Twin {
    Twin() {
        object.reset(MakeObject(MakePolygonMesh(Shape())));
        object->name.Assign("BotPlayer");
        object->position = {30, 5, -12};
        object->rotation = RotationMatrix(0, 0.7f, 0);
        object->Attach(&scene);
    }
    ~Twin() { object->Detach(); }
    void Step(const VertexAnimation& animation, float step) {
        queue.Step(object.get(), &animation, step, 0, nullptr);
        scene.Update();
    }
    Scene scene;
    std::unique_ptr<MeshObject> object;
    AnimationQueue queue;
};

struct Answer {
    bool found = false;
    int32_t polygon = -1;
    Vector3 point, normal;
};

// The match's trace of the mesh in player slot 0, given the blend its animation made it
// from, or without one the plain walk over every polygon.
Answer Trace(const Ray& from, MeshObject* object, const AnimationBlend* blend) {
    SetDynamicCollider(0, object, blend);
    Ray ray = from;
    RayHit hit;
    Answer answer;
    answer.found = blend ? TraceWorld(hit, nullptr, ray, 500, TRACE_ALL, TRACE_SKIP_NOTHING)
                         : PlainTraceWorld(hit, ray, 500, TRACE_ALL, TRACE_SKIP_NOTHING);
    ClearDynamicCollider(0);
    if (answer.found) {
        answer.polygon = int32_t(hit.polygon - object->mesh->polygons);
        answer.point = ray.hit;
        answer.normal = hit.polygon->normal;
    }
    return answer;
}

// A ray given in the mesh's own space, carried into the world.
Ray WorldRay(const MeshObject& object, const Vector3& origin, Vector3 direction) {
    direction.Normalize();
    Ray ray;
    ray.origin = origin.Transformed(object.world);
    ray.direction = origin.Plus(direction).Transformed(object.world).Minus(ray.origin);
    ray.direction.Normalize();
    return ray;
}

// Rays over the whole mesh from above, below and aslant, rays just past the floor's rim at
// +x (within the edge margin, where only the widened test hits, when the floor lies square
// in the mesh's space) and rays past the sliver's sharp corner.
struct Rays {
    std::vector<Ray> rays;
    size_t rim = 0, tip = 0;  // where the rim's rays and the sliver's begin
};

Rays RaysOver(const MeshObject& object) {
    const Mesh& mesh = *object.mesh;
    Vector3 low = mesh.boundsMin, high = mesh.boundsMax;
    Rays out;
    std::vector<Ray>& rays = out.rays;
    for (float x = low.x - 0.6f; x <= high.x + 0.6f; x += 0.37f)
        for (float z = low.z - 0.6f; z <= high.z + 0.6f; z += 0.41f) {
            rays.push_back(WorldRay(object, {x, high.y + 4, z}, {0, -1, 0}));
            rays.push_back(WorldRay(object, {x, low.y - 4, z}, {0, 1, 0}));
            rays.push_back(WorldRay(object, {x, high.y + 4, z}, {0.3f, -1, 0.2f}));
            rays.push_back(WorldRay(object, {x - 6, (low.y + high.y) / 2, z}, {1, 0.05f, 0.02f}));
        }
    // Toward the front of every polygon, at its middle and near each corner.
    for (int32_t p = 0; p < mesh.polygonCount; ++p) {
        const Vector3 c[3] = {mesh.polygons[p].corners[0]->position, mesh.polygons[p].corners[1]->position,
                              mesh.polygons[p].corners[2]->position};
        Vector3 n = TriangleNormal(c[0], c[1], c[2]);
        n.Normalize();
        rays.push_back(WorldRay(object, c[0].Plus(c[1]).Plus(c[2]).Scaled(1.0f / 3).Plus(n.Scaled(2)), n.Negated()));
        for (int32_t k = 0; k < 3; ++k) {
            Vector3 near = c[k].Scaled(0.9f).Plus(c[(k + 1) % 3].Scaled(0.05f)).Plus(c[(k + 2) % 3].Scaled(0.05f));
            rays.push_back(WorldRay(object, near.Plus(n.Scaled(2)), n.Negated()));
        }
    }
    float rim = -1e9f, floor = 0, tip = 1e9f, tipY = 0, tipZ = 0;
    for (int32_t p = FIRST_FLOOR; p < FIRST_FLOOR + FLOOR_POLYGONS; ++p)
        for (int32_t k = 0; k < 3; ++k)
            if (mesh.polygons[p].corners[k]->position.x > rim) {
                rim = mesh.polygons[p].corners[k]->position.x;
                floor = mesh.polygons[p].corners[k]->position.y;
            }
    for (int32_t k = 0; k < 3; ++k) {
        const Vector3& c = mesh.polygons[mesh.polygonCount - 1].corners[k]->position;
        if (c.x < tip) tip = c.x, tipY = c.y, tipZ = c.z;
    }
    out.rim = rays.size();
    for (float z = low.z + 0.1f; z < high.z; z += 0.3f)
        rays.push_back(WorldRay(object, {rim + 0.0008f, floor + 0.5f, z}, {0, -1, 0}));
    out.tip = rays.size();
    for (float beyond : {0.3f, 0.5f, 1.0f})
        rays.push_back(WorldRay(object, {tip - beyond, tipY + 0.5f, tipZ}, {0, -1, 0}));
    return out;
}

// Every ray finds on the traced twin what it finds on the other: the same polygon, the same
// point to the bit. Returns how many hit.
int32_t ExpectSameAnswers(Twin& traced, Twin& plain, const std::string& where, int32_t* rimHits = nullptr,
                          int32_t* tipHits = nullptr) {
    const Rays over = RaysOver(*plain.object);
    const std::vector<Ray>& rays = over.rays;
    int32_t hits = 0;
    for (size_t r = 0; r < rays.size(); ++r) {
        Answer expected = Trace(rays[r], plain.object.get(), nullptr);
        Answer got = Trace(rays[r], traced.object.get(), &traced.queue.blend);
        EXPECT_EQ(got.found, expected.found) << where << " ray " << r;
        if (!expected.found || !got.found) continue;
        ++hits;
        if (rimHits && r >= over.rim && r < over.tip) ++*rimHits;
        if (tipHits && r >= over.tip) ++*tipHits;
        EXPECT_EQ(got.polygon, expected.polygon) << where << " ray " << r;
        EXPECT_EQ(std::memcmp(&got.point, &expected.point, sizeof(Vector3)), 0) << where << " ray " << r;
        const Polygon& a = traced.object->mesh->polygons[got.polygon];
        const Polygon& b = plain.object->mesh->polygons[expected.polygon];
        EXPECT_EQ(std::memcmp(&a.normal, &b.normal, sizeof(Vector3)), 0) << where << " ray " << r;
    }
    return hits;
}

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

class MovingMeshTrace : public ::testing::Test {
protected:
    MovingMeshTrace() { BuildCollisionList(&level); }
    ~MovingMeshTrace() override { BuildCollisionList(nullptr); }
    Scene level;
};

class CharacterTrace : public ::testing::TestWithParam<int32_t> {
protected:
    CharacterTrace() : here(TAVRINEL_RUN_DIR) { BuildCollisionList(&level); }
    ~CharacterTrace() override { BuildCollisionList(nullptr); }
    ScopedWorkingDir here;
    Scene level;
};

}  // namespace

// Over a queue that blends the frames in and out of order, at several points of each blend.
TEST_F(MovingMeshTrace, EveryBlendOfTwoFramesFindsWhatEveryPolygonFinds) {
    VertexAnimation animation;
    ASSERT_TRUE(Load(animation, Frames({0.25f, -0.5f, 0.125f})));
    Twin traced, plain;
    for (Twin* t : {&traced, &plain}) t->queue.frames = {0, 1, 2, 3, 1, 0, 2};
    int32_t hits = 0, rimHits = 0, tipHits = 0, lazySteps = 0;
    for (int32_t step = 0; step < 18; ++step) {
        if (traced.queue.Length() < 2)
            for (Twin* t : {&traced, &plain}) t->queue.PushRange(0, 3);
        traced.Step(animation, 0.35f);
        plain.Step(animation, 0.35f);
        ASSERT_TRUE(traced.queue.blend.Holds(*traced.object->mesh)) << step;
        // One ray down through the floor's middle: the trace makes only the normals of the
        // polygons it looks at.
        const Mesh& mesh = *traced.object->mesh;
        Vector3 middle = mesh.boundsMin.Plus(mesh.boundsMax).Scaled(0.5f);
        Trace(WorldRay(*traced.object, {middle.x, mesh.boundsMax.y + 4, middle.z}, {0, -1, 0}), traced.object.get(),
              &traced.queue.blend);
        if (mesh.polygonNormalsStale) ++lazySteps;
        hits += ExpectSameAnswers(traced, plain, "step " + std::to_string(step), &rimHits, &tipHits);
        // What the traces left stale is made when the mesh is drawn (here every third step,
        // so that the other steps' traces start from the normals of the step before): the
        // same normals as a whole computation gives.
        if (step % 3 != 2) continue;
        traced.object->mesh->RefreshVertexNormals();
        Mesh whole(*plain.object->mesh);
        whole.ComputeNormals();
        for (int32_t p = 0; p < mesh.polygonCount; ++p)
            ASSERT_EQ(std::memcmp(&mesh.polygons[p].normal, &whole.polygons[p].normal, sizeof(Vector3)), 0) << step;
        for (int32_t v = 0; v < mesh.vertexCount; ++v)
            ASSERT_EQ(std::memcmp(&mesh.vertices[v].normal, &whole.vertices[v].normal, sizeof(Vector3)), 0) << step;
    }
    EXPECT_GT(hits, 1000);
    EXPECT_GT(rimHits, 0) << "the edge margin must reach past the floor's rim";
    EXPECT_GT(tipHits, 0) << "the edge margin must reach past the sliver's corner";
    EXPECT_GT(lazySteps, 9) << "the traces must look at the polygons through the frames' boxes";
}

// A mesh moved after its step (here scaled), or an animation given new frames, is judged
// where it stands: the blend no longer holds for the one, and the other's bounds are made
// from its new frames.
TEST_F(MovingMeshTrace, AMeshMovedAfterItsStepOrNewFramesAreJudgedWhereTheMeshStands) {
    VertexAnimation animation;
    ASSERT_TRUE(Load(animation, Frames({})));
    Twin traced, plain;
    for (Twin* t : {&traced, &plain}) t->queue.frames = {1, 2, 3};
    for (Twin* t : {&traced, &plain}) t->Step(animation, 0.5f);
    ExpectSameAnswers(traced, plain, "stepped");
    for (Twin* t : {&traced, &plain}) {
        t->object->mesh->Scale(1.75f);
        t->object->mesh->PositionsChanged();
        t->object->Update();
        t->scene.Update();
    }
    EXPECT_FALSE(traced.queue.blend.Holds(*traced.object->mesh));
    EXPECT_GT(ExpectSameAnswers(traced, plain, "scaled"), 100);

    // The same frames 4 units to the side, loaded into the same animation.
    ASSERT_TRUE(Load(animation, Frames({4, 0, 0})));
    for (Twin* t : {&traced, &plain}) t->Step(animation, 0.5f);
    ASSERT_TRUE(traced.queue.blend.Holds(*traced.object->mesh));
    EXPECT_GT(ExpectSameAnswers(traced, plain, "new frames"), 100);
}

// A triangle that turns half round in its own plane between two frames, or turns over, is
// a sliver somewhere on the way, though it is none in either frame (and faces the same way
// in both, for the first): its run keeps no box for that pair, while a pair that only moves
// it keeps one.
TEST(AnimationBounds, ARunIsUnboxedForAPairWhoseBlendPassesThroughASliver) {
    const std::vector<Vector3> triangle = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};
    std::unique_ptr<Mesh> mesh(MakePolygonMesh({triangle}));
    content::VertexAnimationFile file;
    file.vertexCount = 3;
    file.frames = {triangle, {}, {}, {}};
    for (const Vector3& c : triangle) {
        file.frames[1].push_back({-c.x, c.y, -c.z});  // half round about the y axis
        file.frames[2].push_back(c.Plus({1, 2, 3}));  // moved
        file.frames[3].push_back({c.x, -c.y, -c.z});  // turned over about the x axis
    }
    VertexAnimation animation;
    ASSERT_TRUE(Load(animation, file));
    AnimationBounds* bounds = AnimationBounds::Of(animation, *mesh);
    ASSERT_NE(bounds, nullptr);
    ASSERT_EQ(bounds->RunCount(), 1);
    EXPECT_EQ(bounds->BoxedRuns(0, 2), 1u);
    EXPECT_EQ(bounds->BoxedRuns(2, 0), 1u);
    EXPECT_EQ(bounds->BoxedRuns(0, 0), 1u);
    EXPECT_EQ(bounds->BoxedRuns(0, 1), 0u);
    EXPECT_EQ(bounds->BoxedRuns(1, 2), 0u);
    EXPECT_EQ(bounds->BoxedRuns(0, 3), 0u);
    EXPECT_EQ(bounds->BoxedRuns(0, 4), 0u) << "a frame the animation does not hold";
}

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
            Answer got = Trace(rays[i], traced.object, &traced.queue.blend);
            Answer expected = Trace(rays[i], plain.object, nullptr);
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
