// Ray against sphere and polygon, and the nearest-hit trace over a scene's render list.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/ray.h"
#include "engine/scene_node.h"
#include "geometry_fixtures.h"

namespace {

// Checks the ray tests bottom up: first one ray against a sphere, then against a single polygon
// with and without an edge margin, then Trace and TraceAny over a scene. The table-driven cases
// name each row with SCOPED_TRACE, and a hit point is compared only where a hit is expected.
// MakeRay normalizes the direction and presets ray.hit to -99, so a hit reported without writing
// the point fails the comparison. Scene tests share a fixture and run in a fixed order: add
// panels, call scene.Update(), set the render list by hand, then trace.
Ray MakeRay(Vector3 origin, Vector3 direction) {
    Ray ray;
    ray.origin = origin;
    ray.direction = NormalizedVector(direction);
    ray.hit = {-99, -99, -99};
    return ray;
}

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(RaycastSphere, HitsAndMisses) {
    struct Case {
        const char* what;
        Vector3 origin, direction;
        bool hit;
        Vector3 point;
    } cases[] = {
        {"from outside: the near point", {0, 0, -10}, {0, 0, 1}, true, {0, 0, -2}},
        {"from inside: the exit point", {0, 0, 0}, {0, 0, 1}, true, {0, 0, 2}},
        {"from inside off centre", {0, 1, 0}, {1, 0, 0}, true, {std::sqrt(3.0f), 1, 0}},
        {"tangent", {2, 0, -10}, {0, 0, 1}, true, {2, 0, 0}},
        {"passing by", {3, 0, -10}, {0, 0, 1}, false, {}},
        {"sphere behind the origin", {0, 0, 10}, {0, 0, 1}, false, {}},
    };
    // With radius 2, a ray at y = 1 running along x leaves the sphere at x = sqrt(4 - 1), the
    // value the off-centre row expects.
    Sphere sphere{{0, 0, 0}, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ray ray = MakeRay(c.origin, c.direction);
        EXPECT_EQ(IntersectRaySphere(ray, sphere), c.hit);
        if (c.hit) ExpectNear(ray.hit, c.point);
    }
}

TEST(RaycastPolygon, OneSidedWithEdgesInclusive) {
    // A triangle in the plane z = 5 whose normal points toward -z, at the ray origins.
    std::unique_ptr<Mesh> mesh(MakePolygonMesh({{{0, 0, 5}, {0, 4, 5}, {4, 0, 5}}}));
    const Polygon& triangle = mesh->polygons[0];
    // Fatal because the front and back face rows depend on the winding. The corner order gives
    // (0,4,0) x (4,0,0) = (0,0,-16), which normalizes to -z.
    ASSERT_NEAR(triangle.normal.z, -1, 1e-6);
    struct Case {
        const char* what;
        Vector3 origin, direction;
        bool hit;
        Vector3 point;
        float margin = 0;  // of each edge
    } cases[] = {
        {"front face", {1, 1, 0}, {0, 0, 1}, true, {1, 1, 5}},
        {"oblique", {0, 0, 0}, {1, 1, 5}, true, {1, 1, 5}},
        {"on an edge", {2, 0, 0}, {0, 0, 1}, true, {2, 0, 5}},
        {"on a corner", {0, 0, 0}, {0, 0, 1}, true, {0, 0, 5}},
        {"outside the long edge", {3, 3, 0}, {0, 0, 1}, false, {}},
        {"outside a short edge", {-0.1f, 1, 0}, {0, 0, 1}, false, {}},
        {"back face", {1, 1, 10}, {0, 0, -1}, false, {}},
        {"parallel to the plane", {1, 1, 5}, {1, 0, 0}, false, {}},
        {"plane behind the origin", {1, 1, 6}, {0, 0, 1}, false, {}},
        {"origin in the plane", {1, 1, 5}, {0, 0, 1}, true, {1, 1, 5}},
        {"origin in the plane, inside, oblique", {1, 1, 5}, {0.3f, 0.2f, 1}, true, {1, 1, 5}},
        // The ray starts in the plane beside the polygon: nothing of it is met.
        {"origin in the plane, outside", {9, 9, 5}, {0, 0, 1}, false, {}},
        {"origin in the plane, beside an edge", {-0.5f, 1, 5}, {0.1f, 0, 1}, false, {}},
        // Each edge widened outward by the margin, and only by it.
        {"inside, a margin", {1, 1, 0}, {0, 0, 1}, true, {1, 1, 5}, 0.01f},
        {"just outside a short edge", {-0.005f, 1, 0}, {0, 0, 1}, false, {}},
        {"just outside a short edge, a margin", {-0.005f, 1, 0}, {0, 0, 1}, true, {-0.005f, 1, 5}, 0.01f},
        {"beyond the margin of a short edge", {-0.02f, 1, 0}, {0, 0, 1}, false, {}, 0.01f},
        {"just outside the long edge, a margin", {2.004f, 2.004f, 0}, {0, 0, 1}, true, {2.004f, 2.004f, 5}, 0.01f},
        {"beyond the margin of the long edge", {2.01f, 2.01f, 0}, {0, 0, 1}, false, {}, 0.01f},
        {"beside a corner, a margin", {-0.005f, -0.005f, 0}, {0, 0, 1}, true, {-0.005f, -0.005f, 5}, 0.01f},
        {"back face, a margin", {1, 1, 10}, {0, 0, -1}, false, {}, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ray ray = MakeRay(c.origin, c.direction);
        // The margin is measured perpendicular to the edge. The long edge is x + y = 4, so (2.004,
        // 2.004) lies 0.008 / sqrt(2), about 0.0057, outside it and passes with 0.01, while (2.01,
        // 2.01) lies about 0.0141 outside and fails.
        EXPECT_EQ(IntersectRayPolygon(ray, triangle, c.margin), c.hit);
        if (c.hit) ExpectNear(ray.hit, c.point);
    }
}

// The edge margin widens each edge outward by its length of a unit normal, whatever the
// normal's own length.
TEST(RaycastPolygon, TheEdgeMarginIsADistanceInThePlane) {
    std::unique_ptr<Mesh> mesh(MakePolygonMesh({{{0, 0, 5}, {0, 4, 5}, {4, 0, 5}}}));
    Polygon& triangle = mesh->polygons[0];
    // Doubles the stored normal in place; the mesh belongs to this test alone. An edge distance
    // left scaled by that length would read 0.008 as 0.016 and wrongly reject the first ray.
    triangle.normal = triangle.normal.Scaled(2);
    Ray within = MakeRay({-0.008f, 1, 0}, {0, 0, 1});
    EXPECT_TRUE(IntersectRayPolygon(within, triangle, 0.01f));
    Ray beyond = MakeRay({-0.02f, 1, 0}, {0, 0, 1});
    EXPECT_FALSE(IntersectRayPolygon(beyond, triangle, 0.01f));
}

TEST(RaycastPolygon, QuadUsesAllFourEdges) {
    std::unique_ptr<Mesh> mesh(MakePolygonMesh({{{0, 0, 5}, {0, 2, 5}, {2, 2, 5}, {2, 0, 5}}}));
    // If the quad were split into triangles, polygons[0] would have three corners and the fourth
    // edge would go untested.
    ASSERT_EQ(mesh->polygons[0].cornerCount, 4);
    Ray inside = MakeRay({1.9f, 1.9f, 0}, {0, 0, 1});
    EXPECT_TRUE(IntersectRayPolygon(inside, mesh->polygons[0]));
    // At y = 1 the point is within the other three edges, so only the edge x = 2, from the third
    // corner to the fourth, can reject it.
    Ray outside = MakeRay({2.1f, 1.0f, 0}, {0, 0, 1});
    EXPECT_FALSE(IntersectRayPolygon(outside, mesh->polygons[0]));
}

class TraceScene : public ::testing::Test {
protected:
    // The fixture owns the panels. Members are destroyed after this body runs, so the scene they
    // are attached to still exists while they are deleted.
    ~TraceScene() override {
        for (MeshObject* o : objects) delete o;
    }
    // A 2 x 2 panel facing -z, centred on the object's origin.
    MeshObject* AddPanel(Vector3 position, const Matrix4& rotation = Matrix4()) {
        MeshObject* o =
            MakeObject(MakePolygonMesh({{{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}, {{-1, -1, 0}, {1, 1, 0}, {1, -1, 0}}}));
        // The pose is set here, before the test calls scene.Update() and traces.
        o->position = position;
        o->rotation = rotation;
        o->Attach(&scene);
        objects.push_back(o);
        return o;
    }
    // The render list in the order given.
    void List(std::vector<SceneNode*> nodes) {
        // Starting from null drops whatever was listed before, so a node left out is not reached
        // from the head even if it is still attached to the scene. An empty argument leaves an
        // empty list.
        scene.renderList = nullptr;
        // Each node is pushed at the head, so walking backwards keeps the given order: for {far,
        // near}, near goes in first and far ends up in front of it.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            (*it)->listNext = scene.renderList;
            scene.renderList = *it;
        }
    }
    Scene scene;
    std::vector<MeshObject*> objects;
};

TEST_F(TraceScene, NearestHitInWorldSpace) {
    MeshObject* far = AddPanel({0, 0, 20});
    MeshObject* near = AddPanel({0.5f, 0, 10});
    scene.Update();
    // The far panel is listed first, so a trace that stopped at its first hit would return the
    // wrong object.
    List({far, near});
    Ray ray = MakeRay({0, 0, 0}, {0, 0, 1});
    RayHit hit;
    ASSERT_TRUE(hit.Trace(&scene, ray));
    EXPECT_EQ(hit.object, near);
    // The panel's mesh lies at z = 0 in its own space, so z = 10 shows that the hit point comes
    // back in world space.
    ExpectNear(ray.hit, {0, 0, 10});

    // Past the near panel's edge only the far one is met.
    Ray aside = MakeRay({-0.8f, 0, 0}, {0, 0, 1});
    // The near panel spans x from -0.5 to 1.5 and the far one from -1 to 1, so x = -0.8 meets only
    // the far one. Reusing hit also checks that the earlier object is replaced.
    ASSERT_TRUE(hit.Trace(&scene, aside));
    EXPECT_EQ(hit.object, far);
    ExpectNear(aside.hit, {-0.8f, 0, 20});
}

// A level spans thousands of units: a panel far down the ray is still met, by both walks.
TEST_F(TraceScene, GeometryThousandsOfUnitsAwayIsMet) {
    MeshObject* far = AddPanel({0, 0, 4000});
    scene.Update();
    List({far});
    Ray nearest = MakeRay({0.25f, 0.5f, 0}, {0, 0, 1}), any = nearest;
    RayHit hit;
    ASSERT_TRUE(hit.Trace(&scene, nearest));
    EXPECT_EQ(hit.object, far);
    // Neighbouring floats just below 4096 are about 0.00024 apart, so the 1e-4 tolerance accepts
    // only exactly 4000 for z.
    ExpectNear(nearest.hit, {0.25f, 0.5f, 4000});
    ASSERT_TRUE(hit.TraceAny(&scene, any));
    EXPECT_EQ(hit.object, far);
}

TEST_F(TraceScene, AnyHitAgreesWithTheNearestOnWhetherSomethingIsHit) {
    MeshObject* far = AddPanel({0, 0, 20});
    MeshObject* near = AddPanel({0.5f, 0, 10});
    scene.Update();
    List({far, near});
    // In order, these meet nothing, the far panel only, both panels, the near panel only, and
    // nothing.
    for (float x : {-2.0f, -0.8f, 0.0f, 1.2f, 1.6f}) {
        Ray nearest = MakeRay({x, 0, 0}, {0, 0, 1}), any = nearest;
        RayHit a, b;
        bool hit = a.Trace(&scene, nearest);
        // Only the yes or no is compared, not the object: where both panels lie on the ray,
        // TraceAny may report either.
        EXPECT_EQ(b.TraceAny(&scene, any), hit) << x;
        EXPECT_EQ(b.object != nullptr, hit);
    }
}

TEST_F(TraceScene, RotatedObjectAndItsBackFace) {
    // Turned half way round about y, the panel faces +z: seen from the origin it shows its
    // back and is not hit; from beyond it is.
    MeshObject* panel = AddPanel({0, 0, 10}, RotationMatrix(0, 3.14159265f, 0));
    scene.Update();
    List({panel});
    RayHit hit;
    Ray fromFront = MakeRay({0.3f, 0.2f, 0}, {0, 0, 1});
    EXPECT_FALSE(hit.Trace(&scene, fromFront));
    // A miss must leave both pointers null, so that a caller can test them instead of the return
    // value.
    EXPECT_EQ(hit.object, nullptr);
    EXPECT_EQ(hit.polygon, nullptr);
    // The half turn negates x, so world x = 0.3 falls on the panel's own x = -0.3, still inside
    // its -1 to 1 span.
    Ray fromBehind = MakeRay({0.3f, 0.2f, 30}, {0, 0, -1});
    ASSERT_TRUE(hit.Trace(&scene, fromBehind));
    EXPECT_EQ(hit.object, panel);
    ExpectNear(fromBehind.hit, {0.3f, 0.2f, 10});
}

TEST_F(TraceScene, OnlyMeshNodesOfTheRenderListCount) {
    MeshObject* listed = AddPanel({0, 0, 30});
    // This panel is attached to the scene and nearer than the listed one, so it would win if the
    // trace walked the scene's nodes instead of the render list.
    MeshObject* unlisted = AddPanel({0, 0, 10});
    SceneNode plain;
    scene.Update();
    // The plain node comes first, so the walk has to step over it and go on to the panel behind
    // it.
    List({&plain, listed});
    Ray ray = MakeRay({0, 0, 0}, {0, 0, 1});
    RayHit hit;
    ASSERT_TRUE(hit.Trace(&scene, ray));
    EXPECT_EQ(hit.object, listed);
    (void)unlisted;

    // An empty list and a null scene both count as a miss, even though hit still holds the result
    // of the trace before.
    List({});
    EXPECT_FALSE(hit.Trace(&scene, ray));
    EXPECT_FALSE(hit.Trace(nullptr, ray));
}

}  // namespace
