// Match frames drawn by the real plug-in headless (SDL's offscreen driver): the head-up
// display of a team game and of free-for-all, and the end-of-match screen, against the
// expected frames in golden/; and one whole match, kept short by its time limit. Long
// matches run on the recording device.
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "engine/render_driver.h"
#include "engine/scene_node.h"
#include "engine/timer.h"
#include "game/match_frame.h"
#include "game/player.h"
#include "game/roster.h"
#include "game/splat_pool.h"
#include "game/ticker.h"
#include "driver/golden_frame.h"
#include "driver/live_programs.h"
#include "game/gun.h"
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
    std::string fault;
    if (!GrabFrame(device, &f, &fault)) ADD_FAILURE() << fault;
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

// A whole free-for-all on the plug-in: eight players (the local player standing), 100 ms
// frames, to two points or the one-minute limit, whichever comes first, as the match
// object takes them from the launch. The end is decided, announced and shown as on the
// recording device, and the plug-in drew every frame of it.
TEST_F(MatchFrames, AWholeMatchPlaysToItsEnd) {
    MatchFixture m;
    AlignClock(m);
    ASSERT_TRUE(m.Start(0, GAMETYPE_FFA, 0, 120, device));
    m.game->timeLimitMinutes = 1;
    m.game->pointsToWin = 2;
    int32_t frames = 0, undrawn = 0;
    uint32_t started = 0;
    for (; frames < 700 && !m.game->gameOver; ++frames) {
        m.Frame(100);
        if (frames == 0) started = m.game->clockStart;
        if (device->polygonsDrawn <= 0) ++undrawn;
    }
    ASSERT_TRUE(m.game->gameOver) << "after " << frames << " frames";
    EXPECT_EQ(undrawn, 0);
    EXPECT_EQ(m.game->numPlayers, 8);
    uint32_t length = PoolClock() - started;
    std::string end = end_text;
    if (end == "Times Up!") {
        EXPECT_GE(length, 59000u);
        EXPECT_LE(length, 59200u);
    } else {
        int32_t best = GetBestSlot();
        EXPECT_GE(GetSlotScore(best), 2);
        EXPECT_NE(end.find(GetSlotName(best)), std::string::npos) << end;
        EXPECT_LT(length, 59000u);
    }
    EXPECT_EQ(std::string(tickerLines[5]).substr(11), end) << "the end goes into the ticker";
    EXPECT_FLOAT_EQ(roster.scoreboardX, 90);
    EXPECT_FLOAT_EQ(roster.scoreboardY, 80);
    EXPECT_FLOAT_EQ(roster.scoreboardScale, 1.3f);
    Vector3 where = m.game->players[3]->root->position;
    m.Frames(10, 100);
    EXPECT_EQ(m.game->players[3]->root->position, where);
    EXPECT_EQ(std::string(end_text), end);
    RecordProperty("end", end);
    RecordProperty("frames", frames);
}

// No program is made after the round's first frame: a minute and a half of a free-for-all of
// eight on each arena on the plug-in, 100 ms frames, with pellets flying and splats laid. The
// round's start has the plug-in make what the match draws; the first frame adds the head-up
// display's, which the screens before a match make too.
class MatchPrograms : public MatchFrames, public ::testing::WithParamInterface<int32_t> {};

TEST_P(MatchPrograms, NoneIsMadeAfterTheRoundsFirstFrame) {
    MatchFixture m;
    AlignClock(m);
    ASSERT_TRUE(m.Start(GetParam(), GAMETYPE_FFA, 1, 120, device));
    m.Frame(100);
    const int programs = LiveProgramsAndShaders();
    ASSERT_GT(programs, 0) << "the GL's names are readable";
    int32_t pellets = 0;
    for (int32_t frame = 1; frame < 900; ++frame) {
        m.Frame(100);
        for (int32_t i = 0; i < PELLET_POOL_SIZE; ++i) pellets += red_pellets[i].launchTime != 0;
        const int now = LiveProgramsAndShaders();
        if (now != programs) {
            ADD_FAILURE() << "programs or shaders made at frame " << frame << ": " << programs << " then " << now;
            break;
        }
    }
    EXPECT_GT(pellets, 0) << "pellets flew";
}

INSTANTIATE_TEST_SUITE_P(Arenas, MatchPrograms, ::testing::Values(0, 1, 2, 3, 4));

}  // namespace
