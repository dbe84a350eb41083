// Match frames drawn by the real plug-in headless (SDL's offscreen driver): the head-up
// display of a team game and of free-for-all, and the end-of-match screen, against the
// expected frames in golden/. Short spans only; long matches run on the recording device.
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "engine/render_driver.h"
#include "game/match_frame.h"
#include "game/splat_pool.h"
#include "driver/golden_frame.h"
#include "match_fixture.h"
#include "support/image.h"
#include "support/pixel_format.h"

namespace {

RenderDevice* PluginDevice() {
    static RenderDriver* driver = new RenderDriver((std::string(TAVRINEL_RUN_DIR) + "/direct3d.so").c_str());
    static RenderDevice* device = driver->IsValid() ? driver->OpenDevice() : nullptr;
    return device;
}

Frame Grab(RenderDevice* device) {
    Frame f;
    Image* image = device->GrabScreen(3);
    if (!image) {
        ADD_FAILURE() << "GrabScreen gave no image";
        return f;
    }
    EXPECT_EQ(image->format, PIXEL_RGB888);
    f.width = image->width;
    f.height = image->height;
    f.bgr.assign(image->pixels, image->pixels + size_t(image->width) * size_t(image->height) * 3);
    device->ReleaseScreen(image);
    return f;
}

class MatchFrames : public ::testing::Test {
protected:
    void SetUp() override {
        device = PluginDevice();
        ASSERT_NE(device, nullptr) << "the plug-in does not load from " << TAVRINEL_RUN_DIR;
        ASSERT_EQ(device->Open(640, 480), 1) << "no GL display (SDL_VIDEODRIVER=offscreen with Mesa is expected)";
    }
    // The sky sways with the absolute match clock: every frame starts from the same reading.
    static void AlignClock(MatchFixture& m) { m.clock.AdvanceMs(1000000 - PoolClock() % 1000000); }
    void Expect(const char* name) {
        Frame frame = Grab(device);
        ASSERT_EQ(frame.width, 640);
        ScopedWorkingDir out(TAVRINEL_TEST_BIN_DIR);
        EXPECT_EQ(CompareWithGolden(name, frame), "");
    }
    RenderDevice* device = nullptr;
};

TEST_F(MatchFrames, TeamGameDisplay) {
    MatchFixture m;
    AlignClock(m);
    ASSERT_TRUE(m.Start(1, GAMETYPE_ATTACK_DEFEND, 1, 120, device));
    m.Frames(30, 20);  // the round start, the countdown's first steps, the rules panel
    Expect("match_team_display");
}

TEST_F(MatchFrames, FreeForAllDisplay) {
    MatchFixture m;
    AlignClock(m);
    ASSERT_TRUE(m.Start(0, GAMETYPE_FFA, 0, 120, device));
    m.Frames(30, 20);
    m.clock.AdvanceMs(5000);  // past the rules panel and the countdown
    m.Frames(5, 20);
    Expect("match_ffa_display");
}

TEST_F(MatchFrames, EndOfTheMatch) {
    MatchFixture m;
    AlignClock(m);
    ASSERT_TRUE(m.Start(3, GAMETYPE_CTF, 2, 120, device));
    m.Frames(5, 20);
    m.clock.AdvanceMs(5000);  // past the rules panel
    m.game->blueScore = 3;
    m.Frames(3, 20);
    ASSERT_TRUE(m.game->gameOver);
    Expect("match_end");
}

}  // namespace
