// Splats from the real plane and textures: laid 1 unit off the surface, the 33rd replacing
// the oldest, expiry after 30000 ms, and a clock whose 32-bit count passes 0.
#include <gtest/gtest.h>

#include <memory>

#include "common/fake_clock.h"
#include "common/temp_dir.h"
#include "engine/geometry_fixtures.h"
#include "engine/material.h"
#include "engine/scene_node.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "game/collision_trace.h"
#include "game/splat_pool.h"

namespace {

class Splats : public ::testing::Test {
protected:
    Splats() : here(TAVRINEL_RUN_DIR) {
        // The wall: the plane z = 100 facing the origin, its object turned and moved so the
        // normal has to be carried into world axes.
        wall = MakeObject(MakePolygonMesh(
            {{{-50, 0, 100}, {-50, 100, 100}, {50, 100, 100}}, {{-50, 0, 100}, {50, 100, 100}, {50, 0, 100}}}));
        wall->name.Assign("wall");
        wall->Attach(&level);
        level.Update();
        BuildCollisionList(&level);
    }
    void SetUp() override { ASSERT_TRUE(InitSplats(&textures)); }
    ~Splats() override {
        ReleaseSplats();
        BuildCollisionList(nullptr);
        delete wall;
        if (Texture** all = textures.ToArray()) {
            for (Texture** t = all; *t; ++t) delete *t;
            delete[] all;
        }
    }
    // A pellet's hit on the wall at height y.
    SplatSlot* Shoot(SplatSlot* pool, float y = 20) {
        Ray ray;
        ray.origin = {0, y, 0};
        ray.direction = {0, 0, 1};
        RayHit hit;
        if (!TraceWorld(hit, &level, ray, 1000, TRACE_PELLET, TRACE_SKIP_NOTHING)) return nullptr;
        lastHit = ray.hit;
        return PlaceSplat(pool, &level, ray.hit, hit.object, hit.polygon);
    }
    FakeClock clock;
    ScopedWorkingDir here;
    TextureLibrary textures;
    Scene level;
    MeshObject* wall = nullptr;
    Vector3 lastHit;
};

int Shown(const SplatSlot* pool) {
    int n = 0;
    for (int i = 0; i < SPLAT_POOL_SIZE; ++i) n += pool[i].placedAt != 0 && pool[i].model->parent != nullptr;
    return n;
}

}  // namespace

TEST_F(Splats, PoolsAreBuiltFreeWithTheirTeamsMaterial) {
    for (const SplatSlot* pool : {red_splats, blue_splats})
        for (int i = 0; i < SPLAT_POOL_SIZE; ++i) {
            ASSERT_NE(pool[i].model, nullptr);
            EXPECT_EQ(pool[i].placedAt, 0u);
            EXPECT_FALSE(pool[i].model->OwnsMesh());
        }
    EXPECT_EQ(red_splats[0].model->mesh, red_splats[31].model->mesh);
    EXPECT_NE(red_splats[0].model->mesh, blue_splats[0].model->mesh);
    const Material* red = red_splats[0].model->mesh->polygons[0].material;
    const Material* blue = blue_splats[0].model->mesh->polygons[0].material;
    ASSERT_TRUE(red && blue);
    EXPECT_STREQ(red->texture->name.Get(), "bitmaps.dat/bitmaps/bullets/sred1.tga");
    EXPECT_STREQ(blue->texture->name.Get(), "bitmaps.dat/bitmaps/bullets/sblue1.tga");
    EXPECT_EQ(red->srcBlend, BLEND_SRC_ALPHA);
    EXPECT_EQ(red->dstBlend, BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(red->shadeMode, SHADE_FRUSTUM);
    EXPECT_TRUE(red->flags & MATERIAL_TWO_SIDED);
    // 200 units scaled by 0.08.
    EXPECT_NEAR(red_splats[0].model->boundsMax.x - red_splats[0].model->boundsMin.x, 16, 1e-3);
}

TEST_F(Splats, SplatStandsOneUnitInFrontOfTheWallFacingOut) {
    SplatSlot* slot = Shoot(red_splats);
    ASSERT_NE(slot, nullptr);
    EXPECT_NEAR(lastHit.z, 100, 1e-3);
    MeshObject* model = slot->model;
    EXPECT_EQ(model->parent, &level);
    EXPECT_NEAR(model->position.x, lastHit.x, 1e-4);
    EXPECT_NEAR(model->position.y, lastHit.y, 1e-4);
    EXPECT_NEAR(model->position.z, 99, 1e-4);
    // The plane's own normal (+y) points back out of the wall.
    Vector3 up = model->rotation.Row(1);
    EXPECT_NEAR(up.z, -1, 1e-4);
    // Laid flat: the plane's other two axes lie in the wall.
    EXPECT_NEAR(model->rotation.Row(0).z, 0, 1e-4);
    EXPECT_NEAR(model->rotation.Row(2).z, 0, 1e-4);
    EXPECT_NE(slot->placedAt, 0u);
}

TEST_F(Splats, The33rdReplacesTheOldest) {
    SplatSlot* first = nullptr;
    for (int i = 0; i < 32; ++i) {
        SplatSlot* s = Shoot(red_splats, 10 + float(i));
        if (i == 0) first = s;
        clock.AdvanceMs(10);
    }
    EXPECT_EQ(Shown(red_splats), 32);
    SplatSlot* newest = Shoot(red_splats, 60);
    EXPECT_EQ(newest, first);
    EXPECT_EQ(Shown(red_splats), 32);
    EXPECT_EQ(Shown(blue_splats), 0);
    // The next goes to the second oldest.
    clock.AdvanceMs(10);
    EXPECT_EQ(Shoot(red_splats, 61), &red_splats[1]);
}

TEST_F(Splats, ExpiresInTheFirstFrameAtOrAfter30000Ms) {
    ASSERT_NE(Shoot(blue_splats), nullptr);
    clock.AdvanceMs(29999);
    ExpireSplats(red_splats);
    ExpireSplats(blue_splats);
    EXPECT_EQ(Shown(blue_splats), 1);
    clock.AdvanceMs(1);
    ExpireSplats(blue_splats);
    EXPECT_EQ(Shown(blue_splats), 0);
    EXPECT_EQ(blue_splats[0].placedAt, 0u);
    EXPECT_EQ(blue_splats[0].model->parent, nullptr);
}

TEST_F(Splats, ASplatPlacedWhenThe32BitClockReads0StaysLive) {
    uint32_t now = uint32_t(hires_timer.GetMilliseconds());
    clock.AdvanceMs((uint64_t(1) << 32) - now);
    ASSERT_EQ(uint32_t(hires_timer.GetMilliseconds()), 0u);
    SplatSlot* slot = Shoot(red_splats);
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(slot->placedAt, 0u);
    EXPECT_EQ(Shown(red_splats), 1);
    // Across the wrap it still ages normally.
    clock.AdvanceMs(29000);
    ExpireSplats(red_splats);
    EXPECT_EQ(Shown(red_splats), 1);
    // Its time was taken as 1, so it goes one millisecond later than at 30000.
    clock.AdvanceMs(1001);
    ExpireSplats(red_splats);
    EXPECT_EQ(Shown(red_splats), 0);
}
