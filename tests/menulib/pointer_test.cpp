// The mouse pointer: its frames by the clock, its size, its position and its failures.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/material.h"
#include "engine/texture.h"
#include "menu_fixture.h"
#include "menulib/mouse_pointer.h"
#include "platform/messages.h"
#include "support/mouse.h"
#include "tools/lib/picture.h"
#include "tools/lib/picture_codecs.h"

namespace {

// The order of the members matters: run must set the working folder before pointer is constructed,
// because the constructor already loads the frame files.
struct Pointer : testing::Test {
    void SetUp() override {
        platform::DiscardMessages();
        // Construction and upload each report through status, so it is checked after both to tell
        // a missing file from a failed texture.
        ASSERT_EQ(pointer.status, 0);
        pointer.Upload(&device);
        ASSERT_EQ(pointer.status, 0);
    }
    // Draws once and finds the frame shown by comparing the material's texture with the loaded
    // ones. The result is -1 if none matches.
    int DrawnFrame() {
        device.Forget();
        pointer.Draw(&device);
        for (int i = 0; i < POINTER_FRAMES; ++i)
            if (pointer.material->texture == pointer.frames[i]) return i;
        return -1;
    }
    InRunFolder run;
    FakeClock clock;
    CaptureDevice device;
    MousePointer pointer;
};

TEST_F(Pointer, EachFrameShowsFor32MsAndTheLoopRepeatsEvery1024) {
    EXPECT_STREQ(pointer_frame_names[0], "menu.dat/menu/pointer/point001.tga");
    EXPECT_STREQ(pointer_frame_names[31], "menu.dat/menu/pointer/point032.tga");
    AlignClock(clock);
    const uint32_t base = uint32_t(NowMs());
    // Times are counted from an aligned base and must rise, since the clock is only moved forward.
    struct Case {
        uint32_t ms;
        int frame;
    } cases[] = {{0, 0}, {31, 0}, {32, 1}, {1023, 31}, {1024, 0}, {1056, 1}};
    for (const Case& c : cases) {
        // Advances by what is still missing: from 32 ms to the case at 1023 ms that is 991.
        clock.AdvanceMs(base + c.ms - uint32_t(NowMs()));
        EXPECT_EQ(DrawnFrame(), c.frame) << c.ms << " ms";
        EXPECT_EQ(pointer.frame, c.frame);
    }
}

TEST_F(Pointer, ScaleTwoCoversTwiceTheFrameFromTheCursorDownAndRight) {
    ASSERT_EQ(pointer.frames[0]->width, 32);
    ASSERT_EQ(pointer.frames[0]->height, 32);
    // The 32-pixel frame becomes 64 pixels wide and high, so from (320, 240) it reaches (384,
    // 304).
    pointer.scale = 2;
    DrawnFrame();
    ASSERT_EQ(device.polygons.size(), 1u);
    const auto& v = device.polygons[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[0].position.x, 320);
    EXPECT_FLOAT_EQ(v[0].position.y, 240);
    EXPECT_FLOAT_EQ(v[2].position.x, 384);
    EXPECT_FLOAT_EQ(v[2].position.y, 304);
    EXPECT_FLOAT_EQ(v[1].position.x, 384);
    EXPECT_FLOAT_EQ(v[3].position.y, 304);
    EXPECT_FLOAT_EQ(v[2].r, 0.4f);
    EXPECT_FLOAT_EQ(v[1].b, 0.4f);
    EXPECT_FLOAT_EQ(v[0].position.z, 0.8f);
    EXPECT_EQ(device.Calls("SetState"), (std::vector<std::string>{"SetState 2 0", "SetState 2 1"}));
}

TEST_F(Pointer, WithoutAMouseObjectItKeepsItsLastPosition) {
    Mouse mouse;
    // The event reaches the Mouse object, but the pointer has not been given that object yet and
    // stays in the middle of the 640 by 480 screen.
    PushMotion(100, 50);
    FetchInput();
    DrawnFrame();
    EXPECT_EQ(pointer.x, 320) << "no mouse object yet";
    EXPECT_EQ(pointer.y, 240);
    pointer.mouse = &mouse;
    DrawnFrame();
    EXPECT_EQ(pointer.x, 100);
    EXPECT_EQ(pointer.y, 50);
    EXPECT_FLOAT_EQ(device.polygons[0].vertices[0].position.x, 100);
    pointer.mouse = nullptr;
    PushMotion(400, 300);
    FetchInput();
    DrawnFrame();
    EXPECT_EQ(pointer.x, 100) << "the last position read";
    EXPECT_FLOAT_EQ(device.polygons[0].vertices[0].position.y, 50);
}

TEST_F(Pointer, AFailedUploadDrawsNothing) {
    device.Forget();
    // Makes the device's CreateTexture report failure from here on, after the upload in SetUp has
    // succeeded.
    device.textures.createResult = 0;
    pointer.Upload(&device);
    EXPECT_EQ(pointer.status, 1);
    EXPECT_EQ(device.Calls("CreateTexture").size(), 1u) << "the first failure ends the upload";
    // The returned frame is of no interest here; only what reached the device counts.
    DrawnFrame();
    EXPECT_TRUE(device.polygons.empty());
    EXPECT_TRUE(device.Calls("SetState").empty());
}

TEST_F(Pointer, ReleaseTakesEveryFrameOffTheDevice) {
    device.Forget();
    pointer.Release(&device);
    EXPECT_EQ(device.Calls("ReleaseTexture").size(), 32u);
    // Releasing without a device, and after a release, has to be harmless; there is no result to
    // check.
    pointer.Release(nullptr);
}

TEST(PointerFiles, AMissingFrameLeavesStatusOne) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "menu.dat/menu/pointer");
    content::Picture frame(32, 32, {255, 255, 255, 255});
    // Index 20 is the only file left out. Frame 21 does exist on disk, so its null entry below
    // shows that loading stopped rather than skipped.
    for (int i = 0; i < POINTER_FRAMES; ++i)
        if (i != 20) WriteWholeFile(dir.File(pointer_frame_names[i]), content::EncodeTga(frame));
    ScopedWorkingDir in(dir.path());
    MousePointer pointer;
    EXPECT_EQ(pointer.status, 1);
    EXPECT_EQ(pointer.frames[21], nullptr) << "construction stops at the missing frame";
    CaptureDevice device;
    // Both calls have to cope with the null entries left in frames.
    pointer.Upload(&device);
    pointer.Draw(&device);
    EXPECT_TRUE(device.polygons.empty());
}

}  // namespace
