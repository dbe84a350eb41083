// The screen-space square of the aiming mark.
#include <gtest/gtest.h>

#include "drawing_capture.h"
#include "engine/sprite.h"

namespace {

TEST(Sprite, ConstructedTwoSidedFlatOnItsTexture) {
    // An invented address that is only stored and compared. Neither the constructor nor the
    // destructor may read through it.
    Texture* texture = reinterpret_cast<Texture*>(0x1234);
    Sprite sprite(texture);
    EXPECT_EQ(sprite.material.texture, texture);
    EXPECT_TRUE(sprite.material.flags & MATERIAL_TWO_SIDED);
    EXPECT_EQ(sprite.material.shadeMode, 0);
    EXPECT_FLOAT_EQ(sprite.scale, 1.0f);
    // Without a device nothing is drawn and the result is 0.
    EXPECT_EQ(sprite.Draw(nullptr, {0, 0, 0}, 1), 0);
}

// The size times the scale is half an edge: 32 around x = 320 spans 288 to 352. The corners run
// +X-Y, -X-Y, -X+Y, +X+Y along the two axes. The bias is taken off a positive depth, which stops
// at 0: 5 - 2 = 3, but 1 - 2 gives 0. Depths of zero or less stay as they are.
TEST(Sprite, CornersTextureAndDepth) {
    struct Case {
        const char* what;
        Vector3 centre;
        float size, scale, bias;
        float ax[2], ay[2];
        // Expected corners in drawing order.
        float x[4], y[4], depth;
    } cases[] = {
        {"default", {320, 200, 1.0f}, 32, 1, 0, {1, 0}, {0, 1}, {352, 288, 288, 352}, {168, 168, 232, 232}, 1.0f},
        {"bias above the depth",
         {320, 200, 1.0f},
         32,
         1,
         2.0f,
         {1, 0},
         {0, 1},
         {352, 288, 288, 352},
         {168, 168, 232, 232},
         0.0f},
        {"bias below the depth", {0, 0, 5.0f}, 1, 1, 2.0f, {1, 0}, {0, 1}, {1, -1, -1, 1}, {-1, -1, 1, 1}, 3.0f},
        {"zero depth stays", {0, 0, 0.0f}, 1, 1, 2.0f, {1, 0}, {0, 1}, {1, -1, -1, 1}, {-1, -1, 1, 1}, 0.0f},
        {"negative depth stays", {0, 0, -1.0f}, 1, 1, 2.0f, {1, 0}, {0, 1}, {1, -1, -1, 1}, {-1, -1, 1, 1}, -1.0f},
        {"scale", {10, 10, 1}, 4, 0.5f, 0, {1, 0}, {0, 1}, {12, 8, 8, 12}, {8, 8, 12, 12}, 1.0f},
        // A quarter turn: right is straight down the screen, up to the left.
        {"turned axes", {0, 0, 1}, 2, 1, 0, {0, 1}, {-1, 0}, {2, 2, -2, -2}, {2, -2, -2, 2}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null texture is enough here, as only the geometry and colour are checked.
        Sprite sprite(nullptr);
        sprite.scale = c.scale;
        sprite.depthBias = c.bias;
        sprite.axisX[0] = c.ax[0];
        sprite.axisX[1] = c.ax[1];
        sprite.axisY[0] = c.ay[0];
        sprite.axisY[1] = c.ay[1];
        DrawingCapture device;
        EXPECT_EQ(sprite.Draw(&device, c.centre, c.size), 1);
        ASSERT_EQ(device.primitives.size(), 1u);
        EXPECT_EQ(device.primitives[0].type, PRIM_POLYGON);
        const std::vector<Vertex>& v = device.primitives[0].vertices;
        ASSERT_EQ(v.size(), 4u);
        // The primitive must be closed by the end of Draw, or the device would still be collecting
        // vertices.
        EXPECT_EQ(device.log.back(), "Vertex end");
        // The texture's u is 0 on the +X side and 1 on the -X side, so the picture runs against
        // the X axis. The second array holds v, which grows along +Y.
        const float u[4] = {0, 1, 1, 0}, w[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[i].position.x, c.x[i]) << i;
            EXPECT_FLOAT_EQ(v[i].position.y, c.y[i]) << i;
            EXPECT_FLOAT_EQ(v[i].position.z, c.depth) << i;
            EXPECT_EQ(v[i].uv.u, u[i]);
            EXPECT_EQ(v[i].uv.v, w[i]);
            EXPECT_EQ(v[i].r, 1.0f);
            EXPECT_EQ(v[i].alpha, 1.0f);
        }
    }
}

}  // namespace
