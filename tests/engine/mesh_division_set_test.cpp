// Division over an object set read from a model file, as the level loader runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "engine/mesh_division.h"
#include "engine/object_set.h"
#include "tools/lib/model_3ds_writer.h"

namespace {

// A grid of n x n cells over the square, facing up.
Model3ds::Mesh Floor(const char* name, float x0, float z0, float size, int n) {
    Model3ds::Mesh m;
    m.name = name;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            m.vertices.push_back({x0 + size * float(i) / float(n), 0, z0 + size * float(j) / float(n)});
    // Each step of i skips a row of n + 1 vertices: with n = 8, at(1, 0) is 9 and the last corner
    // at(8, 8) is 80. The 16-bit index holds up to n = 255.
    auto at = [n](int i, int j) { return uint16_t(i * (n + 1) + j); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            Model3ds::Face a, b;
            a.corners[0] = at(i, j), a.corners[1] = at(i, j + 1), a.corners[2] = at(i + 1, j + 1);
            b.corners[0] = at(i, j), b.corners[1] = at(i + 1, j + 1), b.corners[2] = at(i + 1, j);
            m.faces.push_back(a);
            m.faces.push_back(b);
        }
    return m;
}

TEST(DivisionSet, DividedObjectsStayListedAndTheirChildrenTakeTheirPlace) {
    TempDir dir;
    Model3ds model;
    model.meshes.push_back(Floor("big", 100, 100, 64, 8));    // 128 triangles
    model.meshes.push_back(Floor("small", -40, -40, 10, 2));  // 8 triangles
    std::string path = dir.File("level.3ds");
    ASSERT_TRUE(WriteModel3ds(model, path));
    ObjectSet3DS set(path.c_str(), "");
    ASSERT_EQ(set.loadError, 0u);
    Scene* scene = set.GetScene();
    MeshObject* big = nullptr;
    MeshObject* small = nullptr;
    // The objects are told apart by name, so the test does not depend on their order in the set.
    for (int32_t i = 0; i < 2; ++i) {
        MeshObject* o = set.GetMeshObject(i);
        (std::string(o->name.Get()) == "big" ? big : small) = o;
    }
    ASSERT_TRUE(big && small);
    ASSERT_EQ(big->parent, scene);

    // The big floor is flat, so only x and z are halved: 128 triangles become four pieces of 32,
    // just within the limit. The small one has 8 and is not split.
    DivideObjectSetMeshes(&set, 32);
    EXPECT_EQ(set.GetMeshObjectCount(), 2);
    EXPECT_EQ(big->parent, nullptr);
    EXPECT_EQ(small->parent, scene);
    // The small one is re-centred on its box: its position is the box centre.
    EXPECT_NEAR(small->position.x, -35, 1e-4);
    // The box runs from -40 to -30, so its centre is -40 + 10 / 2 = -35.
    EXPECT_NEAR(small->position.z, -35, 1e-4);

    std::vector<MeshObject*> pieces;
    int32_t polygons = 0;
    for (SceneNode* n = scene->firstChild; n; n = n->nextSibling) {
        auto* o = dynamic_cast<MeshObject*>(n);
        if (!o || o == small) continue;
        EXPECT_STREQ(o->name.Get(), "big");
        EXPECT_LE(o->mesh->polygonCount, 32);
        polygons += o->mesh->polygonCount;
        pieces.push_back(o);
    }
    EXPECT_EQ(pieces.size(), 4u);
    EXPECT_EQ(polygons, 128);

    // The set still counts two objects, so the pieces are deleted here by hand. They go before the
    // set's contents because their polygons share the divided object's texture coordinates.
    for (MeshObject* o : pieces) delete o;
    set.DeleteContents();
}

}  // namespace
