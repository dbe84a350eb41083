// The level bake's hierarchy changes nothing but its speed: on every generated arena and with
// every lighting preset, each vertex colour is the same bit for bit as the engine's plain
// search over every polygon gives, with the same number of shadow tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/temp_dir.h"
#include "engine/mesh.h"
#include "engine/object_set.h"
#include "engine/prelight.h"
#include "game/level_bake.h"
#include "game/map.h"
#include "game/resource_index.h"

namespace {

class LevelBake : public ::testing::TestWithParam<int> {
protected:
    LevelBake() : here(TAVRINEL_RUN_DIR) {}
    ScopedWorkingDir here;
};

ObjectSet3DS* LoadWelded(const LevelEntry& entry) {
    std::string file = std::string("graphics.dat/") + entry.levelFolder + "level.3ds";
    std::string textures = std::string("bitmaps.dat/") + entry.textureFolder;
    auto* set = new ObjectSet3DS(file.c_str(), textures.c_str());
    for (int32_t i = 0; i < set->GetMeshObjectCount(); ++i) set->GetMeshObject(i)->mesh->Weld(0.0001f);
    return set;
}

}  // namespace

TEST_P(LevelBake, ColoursAreTheSameAsThePlainSearchBitForBit) {
    ResourceIndex resources;
    ASSERT_TRUE(resources.Load("resource.dat"));
    LevelEntry entry;
    ASSERT_TRUE(resources.GetLevel(entry, GetParam()));
    for (int32_t setting : {1, 2, 3}) {
        LevelLightPreset light = LevelLightFor(setting);
        ObjectSet3DS* plain = LoadWelded(entry);
        ObjectSet3DS* fast = LoadWelded(entry);
        ASSERT_EQ(plain->loadError, 0u);
        PrelightObjectSet(plain, light.position, light.colour);
        int32_t plainTests = prelight_test_count;
        BakeLevelLighting(fast, light.position, light.colour);
        EXPECT_EQ(prelight_test_count, plainTests);
        // The plain search finished within its budget, so every colour is a real answer.
        EXPECT_LT(plainTests, PRELIGHT_TEST_BUDGET) << entry.levelFolder;
        int32_t vertices = 0, differing = 0, lit = 0;
        ASSERT_EQ(plain->GetMeshObjectCount(), fast->GetMeshObjectCount());
        for (int32_t i = 0; i < plain->GetMeshObjectCount(); ++i) {
            const Mesh& a = *plain->GetMeshObject(i)->mesh;
            const Mesh& b = *fast->GetMeshObject(i)->mesh;
            ASSERT_EQ(a.vertexCount, b.vertexCount);
            for (int32_t v = 0; v < a.vertexCount; ++v, ++vertices) {
                const MeshVertex& p = a.vertices[v];
                const MeshVertex& q = b.vertices[v];
                if (std::memcmp(&p.r, &q.r, sizeof(float)) || std::memcmp(&p.g, &q.g, sizeof(float)) ||
                    std::memcmp(&p.b, &q.b, sizeof(float)))
                    ++differing;
                lit += p.r > light.colour.x;
            }
            EXPECT_EQ(plain->GetMeshObject(i)->lightMask, fast->GetMeshObject(i)->lightMask);
        }
        EXPECT_EQ(differing, 0) << entry.levelFolder << " setting " << setting << " of " << vertices << " vertices";
        // Both shadowed and lit vertices occur, so the comparison means something.
        EXPECT_GT(lit, 0);
        EXPECT_LT(lit, vertices);
        plain->DeleteContents();
        fast->DeleteContents();
        delete plain;
        delete fast;
    }
}

INSTANTIATE_TEST_SUITE_P(Arenas, LevelBake, ::testing::Range(0, 5));
