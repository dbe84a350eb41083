// The screen helpers: hot spots, backgrounds, fades and the screen motion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "engine/material.h"
#include "menu_fixture.h"
#include "menulib/icon_3d.h"
#include "menulib/menu_screen.h"
#include "menulib/tiled_image.h"
#include "platform/messages.h"
#include "support/image.h"
#include "support/mouse.h"

namespace {

// The icon is built in SetUp rather than as a plain member, so that its output can be captured and
// its status checked. TearDown releases it while the device still exists.
struct WithIcon : testing::Test {
    void SetUp() override {
        platform::DiscardMessages();
        testing::internal::CaptureStdout();
        icon = std::make_unique<Icon3D>("menu.dat/3dicons/x.3ds", "menu.dat/3dicons/", nullptr);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(icon->status, 0);
    }
    void TearDown() override {
        icon->Release(&device);
        platform::DiscardMessages();
    }
    InRunFolder run;
    CaptureDevice device;
    std::unique_ptr<Icon3D> icon;
};

using HotSpot = WithIcon;

TEST_F(HotSpot, EdgesCountAsInsideAndTheHighlightFollowsTheRectangle) {
    Mouse mouse;
    // The corners lie on the rectangle itself and the outside points miss it by one pixel, so the
    // cases fix that all four edges are inclusive.
    icon->hit = {100, 100, 200, 150};
    struct Case {
        int x, y;
        int32_t expected;
    } cases[] = {
        {100, 100, 1}, {200, 150, 1}, {100, 150, 1}, {200, 100, 1}, {150, 125, 1},
        {99, 125, 0},  {201, 125, 0}, {150, 99, 0},  {150, 151, 0},
    };
    for (const Case& c : cases) {
        device.Forget();
        // The press carries the position as well, so no separate motion event is needed.
        PushButton(true, c.x, c.y);
        FetchInput();
        // Makes sure the event has arrived; otherwise an outside case could pass with the mouse
        // still at its old place.
        ASSERT_EQ(Mouse::GetMouseX(), c.x);
        EXPECT_EQ(TestHotSpot(&device, &mouse, icon.get(), 0), c.expected) << c.x << ", " << c.y;
        // The expected result doubles as the polygon count, 1 inside and 0 outside, because the
        // button is down in each case.
        EXPECT_EQ(device.polygons.size(), size_t(c.expected)) << "the highlight is drawn only when inside";
        // Brings the button up again so that each case starts with a fresh press.
        PushButton(false, c.x, c.y);
        FetchInput();
    }
    // Inside without the button: no choice, but the highlight.
    PushMotion(150, 125);
    FetchInput();
    device.Forget();
    EXPECT_EQ(TestHotSpot(&device, &mouse, icon.get(), 0), 0);
    ASSERT_EQ(device.polygons.size(), 1u);
    const DrawnPolygon& p = device.polygons[0];
    ASSERT_EQ(p.vertices.size(), 4u);
    // The colour is multiplied by the alpha: red is 0.7 * 0.4 = 0.28, while blue is the full 0.4.
    const float a = 0.4f;  // time 0
    EXPECT_FLOAT_EQ(p.vertices[0].position.x, 100);
    EXPECT_FLOAT_EQ(p.vertices[2].position.y, 150);
    EXPECT_FLOAT_EQ(p.vertices[0].alpha, a);
    EXPECT_FLOAT_EQ(p.vertices[0].r, 0.7f * a);
    EXPECT_FLOAT_EQ(p.vertices[0].b, a);
    EXPECT_EQ(p.material->srcBlend, 4);
    EXPECT_EQ(p.material->dstBlend, 1);
    EXPECT_EQ(device.Calls("SetState"), (std::vector<std::string>{"SetState 2 0", "SetState 2 1"}));
}

TEST_F(HotSpot, NothingMissingMayBeTested) {
    Mouse mouse;
    // The hot spot covers the whole screen, so a call that got past its missing argument would
    // draw the highlight. The empty polygon list below is therefore the stronger check, as no
    // button is pressed.
    icon->hit = {0, 0, 639, 479};
    EXPECT_EQ(TestHotSpot(nullptr, &mouse, icon.get(), 0), 0);
    EXPECT_EQ(TestHotSpot(&device, nullptr, icon.get(), 0), 0);
    EXPECT_EQ(TestHotSpot(&device, &mouse, nullptr, 0), 0);
    EXPECT_TRUE(device.polygons.empty());
    InflateHitRect(nullptr, -40, -40, 48, 40);
}

TEST_F(HotSpot, InflateHitRectGrowsAndClampsIntoTheScreen) {
    struct Case {
        const char* what;
        HitRect before;
        HitRect after;
    } cases[] = {
        {"near the corner", {10, 10, 10, 10}, {1, 1, 50, 58}},
        {"in the middle", {300, 200, 300, 200}, {260, 160, 340, 248}},
        {"near the far corner", {630, 470, 630, 470}, {590, 430, 639, 479}},
    };
    for (const Case& c : cases) {
        icon->hit = c.before;
        // The amounts go to left, top, bottom and right in that order: the point (300, 200)
        // becomes 260 and 160, then right 340 from the 40 and bottom 248 from the 48. Results are
        // held within 1 to 639 across and 1 to 479 down, so 10 - 40 gives 1 and 470 + 48 gives
        // 479.
        InflateHitRect(icon.get(), -40, -40, 48, 40);
        EXPECT_FLOAT_EQ(icon->hit.left, c.after.left) << c.what;
        EXPECT_FLOAT_EQ(icon->hit.top, c.after.top) << c.what;
        EXPECT_FLOAT_EQ(icon->hit.right, c.after.right) << c.what;
        EXPECT_FLOAT_EQ(icon->hit.bottom, c.after.bottom) << c.what;
    }
    // An icon waiting for its launch renders the point (-1, -1): the grown rectangle lands in
    // the top-left corner.
    icon->hit = {50, 50, 50, 50};
    // Render overwrites the rectangle set above with the point. Growing it gives -1 + 40 = 39 and
    // -1 + 48 = 47, while left and top are clamped to 1.
    icon->Render(&device);
    EXPECT_FLOAT_EQ(icon->hit.left, -1);
    InflateHitRect(icon.get(), -40, -40, 48, 40);
    EXPECT_FLOAT_EQ(icon->hit.left, 1);
    EXPECT_FLOAT_EQ(icon->hit.top, 1);
    EXPECT_FLOAT_EQ(icon->hit.right, 39);
    EXPECT_FLOAT_EQ(icon->hit.bottom, 47);
}

TEST(Backgrounds, TheOverlayIsNeverTheBasePicture) {
    std::set<std::string> names;
    for (const auto& n : menu_backgrounds) names.insert(n);
    // A set drops duplicates, so this also proves that the fifteen names differ.
    ASSERT_EQ(names.size(), 15u);
    EXPECT_STREQ(menu_backgrounds[0], "menu.dat/men1.jpg");
    EXPECT_STREQ(menu_backgrounds[6], "menu.dat/img03.jpg");
    EXPECT_STREQ(menu_backgrounds[14], "menu.dat/img16.jpg");
    std::set<std::string> seen;
    // The 300 rounds give each of the 15 pictures about twenty chances to come up.
    for (int i = 0; i < 300; ++i) {
        std::string base = PickBackground();
        // Takes no argument, so the picture to avoid has to be remembered from the PickBackground
        // call just before. Swapping the two calls would compare with the wrong pick.
        std::string other = PickOtherBackground();
        EXPECT_NE(base, other);
        EXPECT_TRUE(names.count(base) && names.count(other));
        seen.insert(base);
    }
    EXPECT_EQ(seen.size(), 15u) << "every picture comes up";
}

TEST(ScreenFades, EnteringTakesThirtyTwoStepsAThenB) {
    float a = 0, b = 0;
    // A fade moves by 0.002 per ms, so a 16 ms step adds 0.032. After 31 steps A is at 0.992, and
    // step 32 would reach 1.024 and is clamped to 1.
    for (int step = 1; step <= 31; ++step) {
        StepScreenFades(0, a, b, 16);
        EXPECT_LT(a, 1);
        EXPECT_EQ(b, 0) << "B waits for A";
    }
    StepScreenFades(0, a, b, 16);
    EXPECT_EQ(a, 1) << "the last step clamps";
    EXPECT_EQ(b, 0);
    // B gets its first share only in the call after the one that filled A.
    StepScreenFades(0, a, b, 16);
    EXPECT_FLOAT_EQ(b, 0.032f);
    EXPECT_EQ(a, 1);
}

TEST(ScreenFades, LeavingLowersBFirstThenAOnePerCall) {
    float a = 1, b = 1;
    StepScreenFades(1, a, b, 100);
    EXPECT_EQ(a, 1);
    EXPECT_FLOAT_EQ(b, 0.8f);
    // At 0.002 per ms, 300 ms take off 0.6, from 0.8 to 0.2.
    StepScreenFades(1, a, b, 300);
    EXPECT_FLOAT_EQ(b, 0.2f);
    EXPECT_EQ(a, 1);
    // Another 0.6 is more than the 0.2 left in B. The surplus is dropped and not taken from A,
    // which starts to fall in the next call.
    StepScreenFades(1, a, b, 300);
    EXPECT_EQ(b, 0) << "clamped at 0";
    EXPECT_EQ(a, 1);
    StepScreenFades(1, a, b, 100);
    EXPECT_FLOAT_EQ(a, 0.8f);
    EXPECT_EQ(b, 0);
    // The 1000 ms would take off 2, so this covers the clamp of A at 0.
    StepScreenFades(1, a, b, 1000);
    EXPECT_EQ(a, 0);
    StepScreenFades(1, a, b, 16);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST(ScreenMotionTest, TheCentreDriftsAndLeavesToTheRight) {
    ScreenMotion m;
    UpdateMotion(&m, 0);
    EXPECT_FLOAT_EQ(m.centerX, 320);
    EXPECT_FLOAT_EQ(m.centerY, 240);
    EXPECT_FLOAT_EQ(m.wobbleX, 0);
    for (float t : {0.0f, 100.0f, 449.0f, 1234.5f, 90000.0f}) {
        // Full exit must give the same centre at each time: 320 + 960 = 1280 with no sideways sway
        // left. The vertical drift and the wobble go on unchanged.
        m.exit = 1;
        UpdateMotion(&m, t);
        EXPECT_NEAR(m.centerX, 1280, 1e-3) << t;
        EXPECT_NEAR(m.centerY, 240 + 128 * std::sin(0.0031f * t), 1e-3);
        EXPECT_NEAR(m.wobbleX, 16 * std::sin(0.0051f * t), 1e-4);
        EXPECT_NEAR(m.wobbleY, 16 * std::sin(0.0058f * t), 1e-4);
        // Setting exit back must restore the drift at once, which shows that the centre is worked
        // out afresh from exit and time.
        m.exit = 0;
        UpdateMotion(&m, t);
        EXPECT_NEAR(m.centerX, 320 + 128 * std::sin(0.0035f * t), 1e-3);
        // The extra 0.001 allows for rounding when the sine is close to 1.
        EXPECT_LE(std::fabs(m.centerX - 320), 128.001f);
    }
}

// A plain grey picture with three bytes to a pixel, enough for tests that look at geometry and
// vertex colours.
std::unique_ptr<Image> Picture(int32_t w, int32_t h) {
    auto image = std::make_unique<Image>(w, h, PIXEL_RGB888);
    std::memset(image->pixels, 200, size_t(image->pixelCount) * 3);
    return image;
}

TEST(BackgroundLayers, TintZeroLightsOnlyTheTopLeftCorner) {
    auto picture = Picture(640, 480);
    TiledImage layer(picture.get());
    ASSERT_EQ(layer.status, 0);
    CaptureDevice device;
    DrawBaseLayer(&device, &layer, 0.75f, 0, 0);
    // One polygon for each of the layer's six tiles.
    ASSERT_EQ(device.polygons.size(), 6u);
    EXPECT_EQ(device.Calls("SetState"), (std::vector<std::string>{"SetState 2 0", "SetState 2 1"}));
    // The order matters here: the state comes back only after the Frame call, as the last thing
    // the layer does.
    EXPECT_EQ(device.log.back(), "SetState 2 1");
    EXPECT_EQ(device.log[device.log.size() - 2], "Frame 1");
    // Time 0: the rectangle is (-10, -10) to (650, 490).
    for (const DrawnPolygon& p : device.polygons)
        for (const Vertex& v : p.vertices) {
            EXPECT_FLOAT_EQ(v.position.z, 2000);
            EXPECT_FLOAT_EQ(v.alpha, 1);
            EXPECT_FLOAT_EQ(v.r, v.g);
            // Corner positions come out of float arithmetic, so they are matched within a
            // thousandth. Vertices inside the picture match neither test and have only their
            // depth, alpha and grey checked.
            auto at = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
            if (at(v.position.x, -10) && at(v.position.y, -10)) {
                EXPECT_FLOAT_EQ(v.r, 0.75f);
            }
            if (at(v.position.x, 650) || at(v.position.y, 490)) {
                EXPECT_NEAR(v.r, 0, 1e-6) << "black away from the corner";
            }
        }
    // Pins the lit corner to a known vertex. Without this the corner check in the loop would also
    // pass if no vertex matched it.
    const Vertex& first = device.polygons[0].vertices[0];
    EXPECT_FLOAT_EQ(first.position.x, -10);
    EXPECT_FLOAT_EQ(first.r, 0.75f);
}

TEST(BackgroundLayers, TheOverlaySitsInFrontAndAddsItsColour) {
    auto picture = Picture(640, 480);
    TiledImage layer(picture.get());
    SetAdditiveBlend(&layer);
    // A layer that does not exist must be accepted quietly.
    SetAdditiveBlend(nullptr);
    // Each tile carries its own material, so setting the blend on one tile would not be enough.
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(layer.children[i], nullptr);
        EXPECT_EQ(layer.children[i]->material->srcBlend, 1);
        EXPECT_EQ(layer.children[i]->material->dstBlend, 1);
        EXPECT_TRUE(layer.children[i]->material->IsTransparent());
    }
    CaptureDevice device;
    DrawOverlayLayer(&device, &layer, 1, 1, 0);
    ASSERT_EQ(device.polygons.size(), 6u);
    const Vertex& first = device.polygons[0].vertices[0];
    EXPECT_FLOAT_EQ(first.position.z, 0.8f);
    // At time 0 the sine of 5 is about -0.959, which puts the corner at about -24.6 in both
    // directions.
    EXPECT_NEAR(first.position.x, 10 * std::sin(5.0f) - 15, 1e-4);
    EXPECT_NEAR(first.position.y, 10 * std::sin(5.0f) - 15, 1e-4);
    // The count stays at the six polygons of the first call, so a null layer adds nothing.
    DrawOverlayLayer(&device, nullptr, 1, 1, 0);
    EXPECT_EQ(device.polygons.size(), 6u);
}

}  // namespace
