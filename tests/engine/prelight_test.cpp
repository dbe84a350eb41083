// Baked vertex lighting: ambient base, diffuse term, the light colour where the shadow ray
// is free, clamping and the shadow-test budget.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/light_node.h"
#include "engine/matrix4.h"
#include "engine/prelight.h"
#include "engine/scene_node.h"
#include "geometry_fixtures.h"

namespace {

class PrelightScene : public ::testing::Test {
protected:
    ~PrelightScene() override {
        for (MeshObject* o : objects) delete o;
    }
    MeshObject* Add(Mesh* mesh, Vector3 position = {}) {
        MeshObject* o = MakeObject(mesh);
        o->position = position;
        o->Attach(&scene);
        objects.push_back(o);
        return o;
    }
    void Bake(Vector3 light, Vector3 colour) {
        PrelightMeshObjects(&scene, objects.data(), int32_t(objects.size()), light, colour);
    }
    static Vector3 ColourOf(const MeshVertex& v) { return {v.r, v.g, v.b}; }

    Scene scene;
    std::vector<MeshObject*> objects;
};

// A floor of 10 x 10 cells over -50..50 at height 0, facing up, and a roof panel over
// x, z in 10..40 at height 20 facing down, the light far above the origin.
TEST_F(PrelightScene, OccluderShadowsTheVerticesBelowIt) {
    MeshObject* floor = Add(MakePolygonMesh(GridPolygons(-50, -50, 50, 50, 10, 0)));
    // The roof sits in its own object, moved into place, so world matrices matter.
    Add(MakePolygonMesh(GridPolygons(-15, -15, 15, 15, 1, 0, false)), {25, 20, 25});
    const Vector3 light(0, 5000, 0), colour(0.3f, 0.2f, 0.1f);
    Bake(light, colour);

    // Straight above: the diffuse term is about intensity x (1 - distance / range).
    const float diffuse = 1.0f - 5000.0f / 25000.0f;
    int shadowed = 0, lit = 0;
    for (int32_t i = 0; i < floor->mesh->vertexCount; ++i) {
        const MeshVertex& v = floor->mesh->vertices[i];
        Vector3 c = ColourOf(v);
        // The roof's shadow on the floor, for a light this high, is the roof's own square.
        bool under = v.position.x > 10.5f && v.position.x < 39.5f && v.position.z > 10.5f && v.position.z < 39.5f;
        bool outside = v.position.x < 9.5f || v.position.x > 40.5f || v.position.z < 9.5f || v.position.z > 40.5f;
        SCOPED_TRACE(testing::Message() << "vertex at " << v.position.x << ", " << v.position.z);
        float extra = under ? 0.0f : 1.0f;
        if (under || outside) {
            EXPECT_NEAR(c.x, 0.1f + 0.3f * diffuse + 0.3f * extra, 0.01f);
            EXPECT_NEAR(c.y, 0.1f + 0.2f * diffuse + 0.2f * extra, 0.01f);
            EXPECT_NEAR(c.z, 0.1f + 0.1f * diffuse + 0.1f * extra, 0.01f);
            (under ? shadowed : lit)++;
        }
    }
    EXPECT_GT(shadowed, 0);
    EXPECT_GT(lit, 0);
    for (MeshObject* o : objects) EXPECT_EQ(o->lightMask, 0u);
    EXPECT_EQ(scene.renderList, nullptr);
    EXPECT_EQ(prelight_test_count, objects[0]->mesh->vertexCount + objects[1]->mesh->vertexCount);
}

// A caster far from the lit floor, half way up to a light 5000 units high, still shadows it.
TEST_F(PrelightScene, AFarOccluderShadowsToo) {
    MeshObject* floor = Add(MakePolygonMesh(GridPolygons(-10, -10, 10, 10, 1, 0)));
    Add(MakePolygonMesh(GridPolygons(-100, -100, 100, 100, 1, 0, false)), {0, 2500, 0});
    Bake({0, 5000, 0}, {0.3f, 0.3f, 0.3f});
    for (int32_t i = 0; i < floor->mesh->vertexCount; ++i) {
        const MeshVertex& v = floor->mesh->vertices[i];
        Vector3 toLight = Vector3(0, 5000, 0).Minus(v.position);
        float d = toLight.Length();
        float diffuse = toLight.y / d * (1 - d / 25000);
        EXPECT_NEAR(v.r, 0.1f + 0.3f * diffuse, 1e-3f) << "vertex " << i << " is in the shadow";
    }
}

TEST_F(PrelightScene, UndersideOfABoxOnTheFloorShadowsNothingElse) {
    // The box's bottom lies in the floor's plane, facing down: the rays of the floor's
    // vertices start in that plane but, outside the bottom, meet none of it.
    MeshObject* floor = Add(MakePolygonMesh(GridPolygons(-50, -50, 50, 50, 4, 0)));
    Add(MakePolygonMesh(GridPolygons(20, 20, 30, 30, 1, 0, false)));
    Bake({0, 5000, 0}, {0.3f, 0.3f, 0.3f});
    int covered = 0;
    for (int32_t i = 0; i < floor->mesh->vertexCount; ++i) {
        const MeshVertex& v = floor->mesh->vertices[i];
        // Only the vertex at (25, 25) stands under the box.
        bool under = v.position.x == 25 && v.position.z == 25;
        covered += under;
        if (under)
            EXPECT_LT(v.r, 0.5f);
        else
            EXPECT_GT(v.r, 0.6f) << v.position.x << ", " << v.position.z;
    }
    EXPECT_EQ(covered, 6);  // one vertex per corner of the triangles that meet there
}

TEST_F(PrelightScene, FacingAwayGetsNoDiffuseButStillTheLight) {
    MeshObject* floor = Add(MakePolygonMesh(GridPolygons(-10, -10, 10, 10, 1, 0)));
    // Vertex 0 is turned away from the light; its polygon still faces up, so nothing
    // blocks its shadow ray.
    floor->mesh->vertices[0].normal = {0, -1, 0};
    Bake({0, 100, 0}, {0.25f, 0.25f, 0.25f});
    Vector3 away = ColourOf(floor->mesh->vertices[0]);
    EXPECT_FLOAT_EQ(away.x, 0.1f + 0.25f);
    EXPECT_FLOAT_EQ(away.z, 0.1f + 0.25f);
    Vector3 facing = ColourOf(floor->mesh->vertices[1]);
    EXPECT_GT(facing.x, 0.1f + 0.25f + 0.2f);

    // Beyond the light's range both the facing and the distance factor turn negative; the
    // vertex turned away still gets no diffuse term, the facing one none either.
    Bake({0, 30000, 0}, {0.25f, 0.25f, 0.25f});
    EXPECT_FLOAT_EQ(ColourOf(floor->mesh->vertices[0]).x, 0.1f + 0.25f);
    EXPECT_FLOAT_EQ(ColourOf(floor->mesh->vertices[1]).x, 0.1f + 0.25f);
}

// A level's objects come from files placed away from the origin: a turned panel in a moved
// scene, lit by the rules: the light at its position plus the scene root's position, times
// the scene's world matrix; the diffuse term in the panel's own space; the shadow ray from
// each vertex's world position. A wall between panel and light shadows it.
TEST_F(PrelightScene, MovedTurnedObjectInAMovedScene) {
    scene.position = {0, 0, 1500};
    const float quarter = 1.5707964f;
    struct Case {
        const char* what;
        float turn;
        bool faces;
    } cases[] = {{"turned toward the light", -quarter, true}, {"turned away", quarter, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (MeshObject* o : objects) delete o;
        objects.clear();
        MeshObject* panel = Add(MakePolygonMesh(GridPolygons(-5, -5, 5, 5, 1, 0)), {0, 200, 0});
        panel->rotation = RotationMatrix(0, 0, c.turn);
        // The wall faces the panel, so the panel's rays meet its front.
        MeshObject* wall = Add(MakePolygonMesh(GridPolygons(-60, -60, 60, 60, 1, 0)), {100, 200, 0});
        wall->rotation = RotationMatrix(0, 0, quarter);
        const Vector3 light(3000, 200, 0), colour(0.2f, 0.2f, 0.2f);
        Bake(light, colour);
        scene.Update();
        // A root's own position is not part of its world matrix: only the light gets it.
        const Vector3 lightWorld = light.Plus(scene.position).Transformed(scene.world);
        auto worldNormal = [](const MeshObject* o, const Vector3& n) {
            return n.Transformed(o->world).Minus(Vector3(0, 0, 0).Transformed(o->world));
        };
        for (int32_t i = 0; i < panel->mesh->vertexCount; ++i) {
            const MeshVertex& v = panel->mesh->vertices[i];
            Vector3 at = v.position.Transformed(panel->world), n = worldNormal(panel, v.normal);
            Vector3 toLight = lightWorld.Minus(at);
            float d = toLight.Length();
            float diffuse = std::max(0.0f, toLight.Dot(n) / d * (1 - d / 25000));
            // In the wall's shadow: no light colour on top.
            EXPECT_NEAR(ColourOf(v).x, 0.1f + 0.2f * diffuse, 2e-3f) << "vertex " << i;
        }
        if (c.faces) {
            EXPECT_GT(panel->mesh->vertices[0].r, 0.2f) << "the panel is lit";
        }
    }
}

TEST_F(PrelightScene, NoComponentAboveOne) {
    MeshObject* floor = Add(MakePolygonMesh(GridPolygons(-10, -10, 10, 10, 2, 0)));
    floor->mesh->vertices[0].alpha = 0.25f;
    Bake({0, 10, 0}, {0.9f, 0.5f, 0.05f});
    for (int32_t i = 0; i < floor->mesh->vertexCount; ++i) {
        const MeshVertex& v = floor->mesh->vertices[i];
        EXPECT_LE(v.r, 1.0f);
        EXPECT_LE(v.g, 1.0f);
        EXPECT_LE(v.b, 1.0f);
        EXPECT_FLOAT_EQ(v.r, 1.0f);
    }
    // Alpha is not the bake's.
    EXPECT_FLOAT_EQ(floor->mesh->vertices[0].alpha, 0.25f);
}

TEST_F(PrelightScene, BudgetCutsOffAfter200000Tests) {
    // One polygon and many vertices: every vertex is baked, whether a polygon uses it or not.
    const int32_t count = PRELIGHT_TEST_BUDGET + 5;
    Mesh* mesh = MakePolygonMesh({{{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}}});
    Mesh* big = new Mesh(count, 1);
    for (int32_t i = 0; i < count; ++i) {
        big->vertices[i].position = {float(i % 100) * 0.01f, 0, float(i / 100) * 0.01f};
        big->vertices[i].normal = {0, 1, 0};
    }
    for (int k = 0; k < 3; ++k) big->polygons[0].corners[k] = &big->vertices[k];
    big->polygons[0].normal = mesh->polygons[0].normal;
    delete mesh;
    MeshObject* object = Add(big);
    Bake({0, 1000, 0}, {0.3f, 0.3f, 0.3f});
    EXPECT_EQ(prelight_test_count, count);
    // Up to the budget the rays are free; from the 200001st on every vertex is shadowed.
    const float litRed = object->mesh->vertices[10].r;
    EXPECT_GT(litRed, 0.65f);
    EXPECT_NEAR(object->mesh->vertices[PRELIGHT_TEST_BUDGET - 1].r, litRed, 0.01f);
    for (int32_t i = PRELIGHT_TEST_BUDGET; i < count; ++i)
        EXPECT_NEAR(object->mesh->vertices[i].r, litRed - 0.3f, 0.01f);
}

TEST(Prelight, IsShadowedCountsAndStopsTestingPastTheBudget) {
    Scene empty;
    prelight_test_count = PRELIGHT_TEST_BUDGET - 1;
    EXPECT_FALSE(IsShadowed(&empty, {0, 10, 0}, {0, 0, 0}));
    EXPECT_EQ(prelight_test_count, PRELIGHT_TEST_BUDGET);
    EXPECT_TRUE(IsShadowed(&empty, {0, 10, 0}, {0, 0, 0}));
    EXPECT_EQ(prelight_test_count, PRELIGHT_TEST_BUDGET + 1);
    // Light and vertex at one point: a zero direction, which meets nothing.
    prelight_test_count = 0;
    EXPECT_FALSE(IsShadowed(&empty, {1, 1, 1}, {1, 1, 1}));
}

TEST(Prelight, ClampedLightAndClampColour) {
    PointLight light;
    light.SetRange(100);
    light.colour = {4, 0.5f, 0};
    light.localFrame.SetRow(3, {0, 10, 0});
    Vector3 out(7, 7, 7);
    ComputeClampedLight(out, light, {0, 0, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_NEAR(out.y, 0.5f * 0.9f, 0.001f);
    EXPECT_FLOAT_EQ(out.z, 0.0f);
    Vector3 c(1.5f, -0.5f, 1.0f);
    ClampColour(c);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, -0.5f);
    EXPECT_FLOAT_EQ(c.z, 1.0f);
}

}  // namespace
