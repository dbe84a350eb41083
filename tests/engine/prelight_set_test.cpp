// The bake over an object set read from a model file, as the level loader runs it.
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "engine/object_set.h"
#include "engine/prelight.h"
#include "tools/lib/model_3ds_writer.h"

namespace {

// Both triangles run from corner 0 to corner 2. With x0 < x1 and z0 < z1, the order 0, 3, 2 gives
// a cross product along +y, and the other branch reverses it to face down.
Model3ds::Mesh Square(const char* name, float y, float x0, float z0, float x1, float z1, bool up) {
    Model3ds::Mesh m;
    m.name = name;
    m.vertices = {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
    Model3ds::Face a, b;
    if (up) {
        a.corners[0] = 0, a.corners[1] = 3, a.corners[2] = 2;
        b.corners[0] = 0, b.corners[1] = 2, b.corners[2] = 1;
    } else {
        a.corners[0] = 0, a.corners[1] = 2, a.corners[2] = 3;
        b.corners[0] = 0, b.corners[1] = 1, b.corners[2] = 2;
    }
    m.faces = {a, b};
    return m;
}

TEST(PrelightSet, BakesEveryMeshObjectOfALoadedSet) {
    TempDir dir;
    Model3ds model;
    model.meshes.push_back(Square("floor", 0, -50, -50, 50, 50, true));
    // Faces down so that rays rising from the floor meet its front. It covers one quadrant of the
    // floor and reaches 10 past its corner.
    model.meshes.push_back(Square("roof", 20, -60, -60, 0, 0, false));
    std::string path = dir.File("level.3ds");
    ASSERT_TRUE(WriteModel3ds(model, path));
    ObjectSet3DS set(path.c_str(), "");
    ASSERT_EQ(set.loadError, 0u);
    ASSERT_EQ(set.GetMeshObjectCount(), 2);
    PrelightObjectSet(&set, {0, 5000, 0}, {0.3f, 0.3f, 0.3f});

    MeshObject* floor = nullptr;
    // Found by name, so the test does not depend on the order of objects in the set.
    for (int32_t i = 0; i < 2; ++i)
        if (std::string(set.GetMeshObject(i)->name.Get()) == "floor") floor = set.GetMeshObject(i);
    ASSERT_NE(floor, nullptr);
    int shadowed = 0, lit = 0;
    for (int32_t v = 0; v < floor->mesh->vertexCount; ++v) {
        const MeshVertex& vertex = floor->mesh->vertices[v];
        // Only the corner at (-50, -50) lies under the roof.
        bool under = vertex.position.x < 0 && vertex.position.z < 0;
        // The diffuse factor is 1 - 5000 / 25000 = 0.8, so red is about 0.34 in shadow and 0.64
        // where the free ray adds the light colour.
        EXPECT_NEAR(vertex.r, under ? 0.1f + 0.3f * 0.8f : 0.1f + 0.3f * 0.8f + 0.3f, 0.01f);
        (under ? shadowed : lit)++;
    }
    EXPECT_EQ(shadowed, 1);
    EXPECT_EQ(lit, floor->mesh->vertexCount - 1);
    EXPECT_EQ(floor->lightMask, 0u);
    EXPECT_EQ(set.GetScene()->renderList, nullptr);
    // One shadow test per vertex, the roof's included.
    EXPECT_EQ(prelight_test_count, set.GetMeshObject(0)->mesh->vertexCount + set.GetMeshObject(1)->mesh->vertexCount);
    set.DeleteContents();

    // The count is still nonzero from the bake above, so zero shows that a null set resets it too.
    PrelightObjectSet(nullptr, {}, {});
    EXPECT_EQ(prelight_test_count, 0);
}

}  // namespace
