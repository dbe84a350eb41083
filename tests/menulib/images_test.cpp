// Tiled and flying images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "engine/material.h"
#include "engine/texture.h"
#include "menu_fixture.h"
#include "menulib/flying_image.h"
#include "menulib/menu_screen.h"
#include "menulib/tiled_image.h"
#include "support/image.h"

namespace {

// Pictures made in memory are cut into tiles or flown across the screen, and the polygons sent to
// a capturing device are compared with coordinates worked out by hand. Picture supplies a plain
// grey RGB image of any size, so apart from the missing-picture test no image file is needed. A
// TiledImage built from it keeps its tiles as children and draws one polygon for each, while a
// FlyingImage is built, launched and stepped with the fake clock before it is drawn. Images that
// were refused or not found must make no texture and no polygon.
std::unique_ptr<Image> Picture(int32_t w, int32_t h) {
    auto image = std::make_unique<Image>(w, h, PIXEL_RGB888);
    std::memset(image->pixels, 90, size_t(image->pixelCount) * 3);
    return image;
}

// An expected tile in picture pixels. Right and bottom are exclusive, so neighbours share a value:
// one tile ends at 256 and the next starts there.
struct Tile {
    float left, top, right, bottom;
};

TEST(TiledImages, PicturesSplitIntoTilesOfAtMost256) {
    struct Case {
        int32_t w, h;
        std::vector<Tile> tiles;
    } cases[] = {
        {640,
         480,
         {{0, 0, 256, 256},
          {256, 0, 512, 256},
          {512, 0, 640, 256},
          {0, 256, 256, 480},
          {256, 256, 512, 480},
          {512, 256, 640, 480}}},
        {257, 256, {{0, 0, 256, 256}, {256, 0, 257, 256}}},
    };
    // Tiles run left to right, then top to bottom, and the last of a row or column takes what is
    // left: 640 is 256 + 256 + 128 and 480 is 256 + 224, six tiles in all. For 257 the second tile
    // is a single pixel wide.
    for (const Case& c : cases) {
        auto picture = Picture(c.w, c.h);
        TiledImage image(picture.get());
        ASSERT_EQ(image.status, 0) << c.w;
        EXPECT_EQ(image.right, float(c.w));
        EXPECT_EQ(image.bottom, float(c.h));
        // The parent holds no texture of its own once it is split; the pixels belong to its
        // children.
        EXPECT_EQ(image.texture, nullptr);
        for (size_t i = 0; i < MAX_TILES; ++i) {
            if (i >= c.tiles.size()) {
                // Slots past the last tile must stay null, as null is what tells an unused slot
                // from a tile.
                EXPECT_EQ(image.children[i], nullptr);
                continue;
            }
            ASSERT_NE(image.children[i], nullptr) << i;
            const TiledImage& t = *image.children[i];
            EXPECT_EQ(t.status, 0);
            EXPECT_EQ(t.left, c.tiles[i].left) << c.w << " tile " << i;
            EXPECT_EQ(t.top, c.tiles[i].top);
            EXPECT_EQ(t.right, c.tiles[i].right);
            EXPECT_EQ(t.bottom, c.tiles[i].bottom);
            EXPECT_NE(t.texture, nullptr);
            EXPECT_EQ(t.material->texture, t.texture);
        }
    }
}

TEST(TiledImages, MoreThanThirtyTwoTilesAreRefused) {
    auto fits = Picture(2048, 1024);  // 8 x 4
    TiledImage largest(fits.get());
    EXPECT_EQ(largest.status, 0);
    // One row of pixels more starts a fifth row of tiles, and 8 * 5 = 40 passes the limit of 32.
    auto over = Picture(2048, 1025);  // 8 x 5
    TiledImage refused(over.get());
    EXPECT_EQ(refused.status, 1);
    // The refusal leaves no partial set of tiles behind.
    for (TiledImage* child : refused.children) EXPECT_EQ(child, nullptr);
    CaptureDevice device;
    TileCorner corners[4];
    refused.Render(&device, {0, 0, 640, 480}, corners);
    refused.Upload(&device);
    EXPECT_TRUE(device.polygons.empty());
    EXPECT_TRUE(device.Calls("CreateTexture").empty());
}

TEST(TiledImages, DrawingTwiceAsLargeDoublesTheTilesAndTheBorderStaysPut) {
    auto picture = Picture(640, 480);
    TiledImage image(picture.get());
    CaptureDevice device;
    TileCorner corners[4];
    image.Render(&device, {0, 0, 1280, 960}, corners);
    ASSERT_EQ(device.polygons.size(), 6u);
    // The second tile of the top row spans 256 to 512 in the picture, so at twice the size it
    // spans 512 to 1024, and its bottom edge moves from 256 to 512. Vertex 0 is the top left
    // corner and vertex 2 the bottom right.
    const DrawnPolygon& middle = device.polygons[1];
    EXPECT_FLOAT_EQ(middle.vertices[0].position.x, 512);
    EXPECT_FLOAT_EQ(middle.vertices[2].position.x, 1024);
    EXPECT_FLOAT_EQ(middle.vertices[2].position.y, 512);
    device.Forget();
    image.wobbleX = 10;
    image.wobbleY = -7;
    image.Render(&device, {0, 0, 1280, 960}, corners);
    for (const DrawnPolygon& p : device.polygons)
        for (const Vertex& v : p.vertices) {
            float x = v.position.x, y = v.position.y;
            // The wobble moves inner edges only: 512 + 10 = 522 and 1024 + 10 = 1034 across, 512 -
            // 7 = 505 down. The outer edges stay at 0, 1280 and 960, so no gap opens at the
            // border.
            EXPECT_TRUE(x == 0 || x == 1280 || x == 522 || x == 1034) << x;
            EXPECT_TRUE(y == 0 || y == 960 || y == 505) << y;
        }
}

TEST(TiledImages, CornerValuesAreInterpolatedOverTheTiles) {
    auto picture = Picture(512, 512);
    TiledImage image(picture.get());
    CaptureDevice device;
    TileCorner corners[4];
    corners[CORNER_TOP_LEFT].colour = {1, 0, 0};
    corners[CORNER_TOP_RIGHT].colour = {0, 1, 0};
    corners[CORNER_BOTTOM_LEFT].colour = {0, 0, 1};
    corners[CORNER_BOTTOM_RIGHT].colour = {0, 0, 0};
    corners[CORNER_BOTTOM_RIGHT].depth = 4;
    image.Render(&device, {0, 0, 512, 512}, corners);
    ASSERT_EQ(device.polygons.size(), 4u);
    // The top-left tile's bottom-right vertex is the picture's middle.
    const Vertex& centre = device.polygons[0].vertices[2];
    // In the middle each corner weighs a quarter: red, green and blue are each 1 at one corner
    // only, which gives 0.25, and the single depth of 4 gives 1.
    EXPECT_FLOAT_EQ(centre.r, 0.25f);
    EXPECT_FLOAT_EQ(centre.g, 0.25f);
    EXPECT_FLOAT_EQ(centre.b, 0.25f);
    EXPECT_FLOAT_EQ(centre.position.z, 1);
    // The last tile's bottom right vertex is the picture's own corner, so it has that corner's
    // full depth.
    const Vertex& far = device.polygons[3].vertices[2];
    EXPECT_FLOAT_EQ(far.position.z, 4);
}

TEST(FlyingImages, AQuarterTurnDrawsTheSameSquareTurned) {
    FakeClock clock;
    CaptureDevice device;
    auto picture = Picture(64, 32);
    auto make = [&](float angle) {
        auto image = std::make_unique<FlyingImage>("unused-name");
        // The pixels come from Build, not from the name, and the status must be 0 afterwards even
        // though no such file was loaded.
        image->Build(picture.get());
        EXPECT_EQ(image->status, 0);
        image->SetRotation(angle);
        LaunchFlyingImage(0, 1.0f, image.get(), 300, 200);
        return image;
    };
    testing::internal::CaptureStdout();
    auto straight = make(0);
    auto turned = make(std::numbers::pi_v<float> / 2);
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(straight->startScale, 0.1f);
    // 80 steps of 16 ms are 1280 ms, enough for both flights to land; the null device keeps these
    // frames from drawing.
    for (int i = 0; i < 80; ++i) {
        clock.AdvanceMs(16);
        straight->Render(nullptr);
        turned->Render(nullptr);
    }
    ASSERT_FLOAT_EQ(straight->progress, 1);
    device.Forget();
    straight->Render(&device);
    turned->Render(&device);
    ASSERT_EQ(device.polygons.size(), 2u);
    const auto& a = device.polygons[0].vertices;
    const auto& b = device.polygons[1].vertices;
    const float w = float(straight->texture->width), h = float(straight->texture->height);
    // The quad reaches half the diagonal from its centre on both axes, not half the width and
    // height. A 64 x 32 texture has its centre at 332, 216 and r of about 35.78, so the first
    // corner lies near 296.22, 180.22.
    const float qx = 300 + w / 2, qy = 200 + h / 2, r = std::hypot(w, h) / 2;
    EXPECT_NEAR(a[0].position.x, qx - r, 1e-3);
    EXPECT_NEAR(a[0].position.y, qy - r, 1e-3);
    EXPECT_NEAR(a[2].position.x, qx + r, 1e-3);
    // A quarter turn moves every corner to where the one after it was.
    for (int i = 0; i < 4; ++i) {
        // The index wraps, so the last corner is compared with the first.
        EXPECT_NEAR(b[i].position.x, a[(i + 1) % 4].position.x, 1e-3) << i;
        EXPECT_NEAR(b[i].position.y, a[(i + 1) % 4].position.y, 1e-3) << i;
        EXPECT_FLOAT_EQ(b[i].position.z, 3.0f);
    }
    EXPECT_FLOAT_EQ(turned->rectLeft, b[0].position.x);
    EXPECT_FLOAT_EQ(turned->rectTop, b[0].position.y);
    EXPECT_FLOAT_EQ(turned->rectRight, b[2].position.x);
    EXPECT_FLOAT_EQ(turned->rectBottom, b[2].position.y);
    // The rectangle is copied from corners 0 and 2 without sorting. After a quarter turn these are
    // the old top right and bottom left, so left is greater than right; code that reads it cannot
    // assume left < right.
    EXPECT_GT(turned->rectLeft, turned->rectRight) << "from the first to the third corner";
    // Each Render switches the state to 0 and back to 1, so two images give two pairs and the next
    // drawing finds the state at 1.
    EXPECT_EQ(device.Calls("SetState"),
              (std::vector<std::string>{"SetState 2 0", "SetState 2 1", "SetState 2 0", "SetState 2 1"}));
    turned->FadeOut(0, 0);
    // One Render past the end of the fade is enough to go idle: progress drops to -1 and fade is
    // reset to 1 in the same call.
    clock.AdvanceMs(1001);
    turned->Render(&device);
    EXPECT_EQ(turned->progress, -1);
    EXPECT_EQ(turned->fade, 1);
}

TEST(FlyingImages, AMissingPictureDrawsNothing) {
    InRunFolder run;
    CaptureDevice device;
    FlyingImage image("menu.dat/nothing-here.jpg");
    EXPECT_EQ(image.status, 1);
    // Upload has to check the failed status itself, since the caller does not.
    image.Upload(&device);
    image.Render(&device);
    EXPECT_TRUE(device.polygons.empty());
    EXPECT_TRUE(device.Calls("CreateTexture").empty());
}

}  // namespace
