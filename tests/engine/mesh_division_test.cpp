// Octree division: re-centring, the four-or-eight split, the keep-or-undo rule and the
// children drawing where the divided object did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "engine/mesh_division.h"
#include "engine/scene_node.h"
#include "geometry_fixtures.h"

namespace {

using Key = std::tuple<long, long, long>;
Key Rounded(const Vector3& v) { return {std::lround(v.x * 100), std::lround(v.y * 100), std::lround(v.z * 100)}; }

class DivisionScene : public ::testing::Test {
protected:
    ~DivisionScene() override {
        // Children hang under the scene; divided objects were detached and stay ours.
        for (MeshObject* o : objects) o->Detach();
        while (SceneNode* child = scene.firstChild) delete child;
        for (MeshObject* o : objects) delete o;
    }
    MeshObject* Add(Mesh* mesh, Vector3 position = {}, const Matrix4& rotation = Matrix4()) {
        MeshObject* o = MakeObject(mesh);
        o->position = position;
        o->rotation = rotation;
        o->Attach(&scene);
        objects.push_back(o);
        return o;
    }
    // Every polygon's world-space centroid, over all mesh objects hanging in the scene.
    std::multiset<Key> WorldCentroids() {
        scene.Update();
        std::multiset<Key> out;
        for (SceneNode* n = scene.firstChild; n; n = n->nextSibling) {
            auto* o = dynamic_cast<MeshObject*>(n);
            for (int32_t p = 0; p < o->mesh->polygonCount; ++p)
                out.insert(Rounded(GetPolygonCentroid(o->mesh->polygons[p]).Transformed(o->world)));
        }
        return out;
    }
    std::vector<MeshObject*> Children() {
        std::vector<MeshObject*> out;
        for (SceneNode* n = scene.firstChild; n; n = n->nextSibling) out.push_back(dynamic_cast<MeshObject*>(n));
        return out;
    }
    void Divide(int32_t limit) { DivideMeshObjects(objects.data(), int32_t(objects.size()), limit); }

    Scene scene;
    std::vector<MeshObject*> objects;
};

TEST(DivisionHelpers, CellsTakeTheirMinimumButNotTheirMaximum) {
    DivisionCell cell;
    cell.boxMin = {0, 0, 0};
    cell.boxMax = {1, 1, 1};
    struct Case {
        Vector3 p;
        bool in;
    } cases[] = {{{0, 0, 0}, true},        {{0.5f, 0.5f, 0.5f}, true}, {{1, 0.5f, 0.5f}, false},
                 {{0.5f, 1, 0.5f}, false}, {{0.5f, 0.5f, 1}, false},   {{-0.001f, 0.5f, 0.5f}, false}};
    for (const Case& c : cases) EXPECT_EQ(IsPointInCell(cell, c.p), c.in) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(DivisionHelpers, BoxCornersMatchWithinFivePercentInclusive) {
    struct Case {
        Vector3 a, b;
        bool match;
    } cases[] = {{{0, 0, 0}, {0.5f, -0.5f, 0.25f}, true},
                 {{0, 0, 0}, {0, 0, 0.5f}, true},
                 {{0, 0, 0}, {0, 0.51f, 0}, false},
                 {{1, 2, 3}, {1, 2, 3.6f}, false}};
    for (const Case& c : cases) EXPECT_EQ(BoxCornersMatch(c.a, c.b, 10.0f), c.match);
    Polygon empty;
    empty.Resize(0);
    EXPECT_EQ(GetPolygonCentroid(empty).x, 0.0f);
}

TEST_F(DivisionScene, SmallObjectsAreOnlyRecentred) {
    // 32 triangles (limit 32), and 8 with a limit of 2 that counts as 8.
    Matrix4 turn = RotationMatrix(0, 1.5707964f, 0);
    MeshObject* a = Add(MakePolygonMesh(GridPolygons(10, 10, 30, 20, 4, 5)), {1, 2, 3}, turn);
    std::multiset<Key> before = WorldCentroids();
    DivideMeshObjects(&a, 1, 32);
    EXPECT_EQ(Children().size(), 1u);
    EXPECT_EQ(a->parent, &scene);
    // The box is centred now; the world does not see a difference.
    EXPECT_NEAR(a->boundsMin.x + a->boundsMax.x, 0, 1e-4);
    EXPECT_NEAR(a->boundsMin.z + a->boundsMax.z, 0, 1e-4);
    EXPECT_EQ(WorldCentroids(), before);

    MeshObject* b = Add(MakePolygonMesh(GridPolygons(0, 0, 4, 4, 2, 0)));
    ASSERT_EQ(b->mesh->polygonCount, 8);
    DivideMeshObjects(&b, 1, 2);
    EXPECT_EQ(Children().size(), 2u);
    EXPECT_EQ(b->parent, &scene);
}

TEST_F(DivisionScene, FlatFloorSplitsIntoFourThatDrawWhereItDid) {
    // 16 x 16 cells, 512 triangles, height zero: x and z are halved, y is not.
    MeshObject* floor =
        Add(MakePolygonMesh(GridPolygons(-40, 0, 40, 80, 16, 3)), {100, 0, -7}, RotationMatrix(0.3f, 0.2f, 0.1f));
    std::multiset<Key> before = WorldCentroids();
    Divide(128);
    std::vector<MeshObject*> children = Children();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(floor->parent, nullptr);  // detached, but still the caller's
    int32_t total = 0;
    for (MeshObject* child : children) {
        EXPECT_EQ(child->mesh->polygonCount, 128);
        // Welded: the grid's inner vertices are shared again.
        EXPECT_EQ(child->mesh->vertexCount, 9 * 9);
        EXPECT_STREQ(child->name.Get(), floor->name.Get());
        // Each child is centred on its own box.
        EXPECT_NEAR(child->boundsMin.x + child->boundsMax.x, 0, 1e-3);
        total += child->mesh->polygonCount;
    }
    EXPECT_EQ(total, 512);
    EXPECT_EQ(WorldCentroids(), before);
}

TEST_F(DivisionScene, ChildrenShareTheTextureCoordinatesAndKeepWholeQuads) {
    MeshObject* floor = Add(MakePolygonMesh(GridPolygons(0, 0, 64, 64, 8, 0, true, true)));
    ASSERT_EQ(floor->mesh->polygons[0].cornerCount, 4);
    std::set<const TexCoord*> sourceUv;
    for (int32_t p = 0; p < floor->mesh->polygonCount; ++p) sourceUv.insert(floor->mesh->polygons[p].uv);
    std::multiset<Key> before = WorldCentroids();
    Divide(16);
    std::vector<MeshObject*> children = Children();
    ASSERT_EQ(children.size(), 4u);
    for (MeshObject* child : children)
        for (int32_t p = 0; p < child->mesh->polygonCount; ++p) {
            const Polygon& polygon = child->mesh->polygons[p];
            EXPECT_EQ(polygon.cornerCount, 4);
            EXPECT_TRUE(sourceUv.count(polygon.uv));
            for (int k = 0; k < 4; ++k) {
                EXPECT_GE(polygon.corners[k], child->mesh->vertices);
                EXPECT_LT(polygon.corners[k], child->mesh->vertices + child->mesh->vertexCount);
            }
        }
    EXPECT_EQ(WorldCentroids(), before);
}

TEST_F(DivisionScene, DividesAgainUntilEveryChildIsWithinTheLimit) {
    MeshObject* floor = Add(MakePolygonMesh(GridPolygons(0, 0, 64, 64, 16, 0)));
    std::set<const TexCoord*> sourceUv;
    for (int32_t p = 0; p < floor->mesh->polygonCount; ++p) sourceUv.insert(floor->mesh->polygons[p].uv);
    std::multiset<Key> before = WorldCentroids();
    Divide(32);
    std::vector<MeshObject*> leaves = Children();
    // 512 triangles, a quarter per split: 4, then 16 leaves of 32.
    EXPECT_EQ(leaves.size(), 16u);
    float sum = 0;
    for (MeshObject* leaf : leaves) {
        EXPECT_LE(leaf->mesh->polygonCount, 32);
        // The leaves use the divided object's own coordinates, not the intermediate pieces'.
        for (int32_t p = 0; p < leaf->mesh->polygonCount; ++p) {
            EXPECT_TRUE(sourceUv.count(leaf->mesh->polygons[p].uv));
            sum += leaf->mesh->polygons[p].uv[2].v;
        }
    }
    EXPECT_FLOAT_EQ(sum, 511.0f * 512.0f / 2);
    EXPECT_EQ(floor->parent, nullptr);
    EXPECT_EQ(WorldCentroids(), before);
}

TEST_F(DivisionScene, CubeOfGeometrySplitsIntoEight) {
    // Eight clusters of triangles, one per octant.
    std::vector<std::vector<Vector3>> polygons;
    for (int c = 0; c < 8; ++c) {
        float x = (c & 1) ? 10 : -10, y = (c & 2) ? 10 : -10, z = (c & 4) ? 10 : -10;
        for (int k = 0; k < 6; ++k) {
            float o = float(k) * 0.5f;
            polygons.push_back({{x + o, y, z}, {x + o, y + 1, z}, {x + o + 1, y, z + 1}});
        }
    }
    Add(MakePolygonMesh(polygons));
    Divide(8);
    EXPECT_EQ(Children().size(), 8u);
}

TEST_F(DivisionScene, HugePolygonsSpanningTheBoxAreNotSplit) {
    // 40 triangles that each cover the whole box: every child is as large as the object.
    std::vector<std::vector<Vector3>> polygons;
    for (int k = 0; k < 40; ++k) {
        float s = float(k % 4) * 0.01f;
        switch (k % 4) {
            case 0: polygons.push_back({{-50, -50, -50}, {50 - s, 50, -50}, {50, -50, 50}}); break;
            case 1: polygons.push_back({{50, 50, 50}, {-50, 50, -50 + s}, {-50, -50, 50}}); break;
            case 2: polygons.push_back({{-50, 50, 50}, {50, -50, -50}, {50 - s, 50, 50}}); break;
            default: polygons.push_back({{50, 50, -50}, {-50, -50, -50}, {-50 + s, 50, 50}}); break;
        }
    }
    MeshObject* big = Add(MakePolygonMesh(polygons));
    Divide(8);
    EXPECT_EQ(Children().size(), 1u);
    EXPECT_EQ(big->parent, &scene);
    EXPECT_EQ(big->mesh->polygonCount, 40);
}

// The keep rule at its edge: a floor of 32 small triangles, 8 of them in the first quarter,
// and M triangles spanning the whole box whose centroids fall in that quarter too, so that
// its child is as large as the object. The split stands while (8 + M) / (32 + M) < 0.45.
TEST_F(DivisionScene, KeepRatioDecidesTheSplit) {
    struct Case {
        int spanning;
        bool stands;
    } cases[] = {{11, true}, {12, false}};  // 19 / 43 = 0.442, 20 / 44 = 0.455
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.spanning << " spanning triangles");
        std::vector<std::vector<Vector3>> polygons = GridPolygons(-50, -50, 50, 50, 4, 0);
        for (int k = 0; k < c.spanning; ++k) polygons.push_back({{-50, 0, -50}, {-50, 0, 50}, {50, 0, -50}});
        MeshObject* object = Add(MakePolygonMesh(polygons));
        Divide(32);
        EXPECT_EQ(object->parent == nullptr, c.stands);
        EXPECT_EQ(Children().size(), c.stands ? 4u : 1u);
        object->Detach();
        while (SceneNode* child = scene.firstChild) delete child;
    }
}

// An axis shorter than 0.4 of the longest is not halved: a floor and a ceiling 39 apart over
// 100 x 100 give four children, 41 apart eight.
TEST_F(DivisionScene, ShortAxisIsNotHalved) {
    for (auto [height, children] : {std::pair{39.0f, 4u}, {41.0f, 8u}}) {
        SCOPED_TRACE(::testing::Message() << "height " << height);
        std::vector<std::vector<Vector3>> polygons = GridPolygons(-50, -50, 50, 50, 4, 0);
        for (auto& p : GridPolygons(-50, -50, 50, 50, 4, height, false)) polygons.push_back(p);
        MeshObject* object = Add(MakePolygonMesh(polygons));
        Divide(32);
        EXPECT_EQ(object->parent, nullptr);
        EXPECT_EQ(Children().size(), children);
        while (SceneNode* child = scene.firstChild) delete child;
    }
}

TEST_F(DivisionScene, DegenerateObjectsCountAsFailedSplits) {
    // All corners at one point: the box has no size and one child would take everything.
    std::vector<std::vector<Vector3>> point(40, {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}});
    MeshObject* dot = Add(MakePolygonMesh(point));
    // Corners a ten-millionth apart: one child takes every polygon, and welded it has no
    // size left; splitting that again would never end.
    std::vector<std::vector<Vector3>> speck;
    for (int k = 0; k < 40; ++k) {
        float d = float(k) * 1e-7f;
        speck.push_back({{5 + d, 5, 5}, {5, 5 + d, 5}, {5, 5, 5 + d}});
    }
    MeshObject* tiny = Add(MakePolygonMesh(speck));
    Divide(8);
    EXPECT_EQ(dot->parent, &scene);
    EXPECT_EQ(tiny->parent, &scene);
    EXPECT_EQ(Children().size(), 2u);
    EXPECT_EQ(tiny->mesh->polygonCount, 40);
}

TEST_F(DivisionScene, PolygonsOutsideEveryCellAreReported) {
    std::vector<std::vector<Vector3>> polygons = GridPolygons(0, 0, 10, 10, 4, 0);
    float nan = std::nanf("");
    polygons.push_back({{nan, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    MeshObject* object = Add(MakePolygonMesh(polygons));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(DivideMeshObject(object, &scene, 8));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING! Polygon division mismatch! Likely corruption!\n"), std::string::npos);
    int32_t total = 0;
    for (MeshObject* child : Children()) total += child->mesh->polygonCount;
    EXPECT_EQ(total, 32);
}

TEST_F(DivisionScene, NoParentNoSplit) {
    MeshObject* floor = MakeObject(MakePolygonMesh(GridPolygons(0, 0, 64, 64, 8, 0)));
    objects.push_back(floor);
    EXPECT_FALSE(DivideMeshObject(floor, nullptr, 8));
    EXPECT_EQ(floor->mesh->polygonCount, 128);
}

}  // namespace
