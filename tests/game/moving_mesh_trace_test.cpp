// Traces that reach a player mesh its vertex animation moves: they look at its polygons
// through the boxes the animation's stored frames give them, and must find what a test of
// every polygon finds, in every blend of two frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry_fixtures.h"
#include "engine/scene_node.h"
#include "game/animation_bounds.h"
#include "game/animation_queue.h"
#include "game/collision_trace.h"
#include "game/vertex_animation.h"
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
    Vector3 point;
};

Answer Trace(const Ray& from, MeshObject* object, const AnimationBlend* blend) {
    SetDynamicCollider(0, object, blend);
    Ray ray = from;
    RayHit hit;
    Answer answer;
    answer.found = TraceWorld(hit, nullptr, ray, 500, TRACE_ALL, TRACE_SKIP_NOTHING);
    ClearDynamicCollider(0);
    if (answer.found) {
        answer.polygon = int32_t(hit.polygon - object->mesh->polygons);
        answer.point = ray.hit;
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

class MovingMeshTrace : public ::testing::Test {
protected:
    MovingMeshTrace() { BuildCollisionList(&level); }
    ~MovingMeshTrace() override { BuildCollisionList(nullptr); }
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
