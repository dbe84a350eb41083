// Match frames drawn by the real plug-in headless (SDL's offscreen driver): the head-up
// display of a team game and of free-for-all, and the end-of-match screen, against the
// expected frames in golden/; and one whole match, kept short by its time limit. Long
// matches run on the recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/temp_dir.h"
#include "engine/mesh_object.h"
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
#include "game/animation_queue.h"
#include "game/flag.h"
#include "game/gun.h"
#include "game/map.h"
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

// The point that wins Attack And Defend: the final board in the middle of the display, and
// "RED SCORES!" and the countdown where they leave it whole.
TEST_F(MatchFrames, TheWinningPointOfAttackAndDefend) {
    MatchFixture m;
    AlignClock(m);
    ASSERT_TRUE(m.Start(1, GAMETYPE_ATTACK_DEFEND, 1, 120, device));
    m.Frames(5, 20);
    m.clock.AdvanceMs(6000);  // past the rules panel and the round's countdown
    m.Frames(3, 20);
    m.game->redScore = m.game->pointsToWin - 1;
    ScoreTeamPoint(m.game->players[0], 0);
    m.Frames(3, 20);
    ASSERT_TRUE(m.game->gameOver);
    ASSERT_STREQ(hud_centre_text, "RED SCORES!");
    Expect("match_attack_defend_end");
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

// Crawling shows nothing of the player's own body: the level with the local player's mesh in
// its scene draws the frame it draws without it, lying still and crawling forward, looking
// level, up and down as far as the pitch goes. The frames are kept beside the test program
// (crawl_<level>_<view>.ppm) to be looked at.
class CrawlView : public MatchFrames, public ::testing::WithParamInterface<int32_t> {
protected:
    Frame LevelFrame(MatchFixture& m, Player* local, bool withOwnBody) {
        const uint32_t kept = local->mesh->flags;
        if (!withOwnBody) local->mesh->flags |= NODEFLAG_HIDDEN;
        device->Frame(FRAME_BEGIN);
        const Vector3 clear(1, 0, 1);
        device->SetClearColour(&clear);
        device->SetViewportRect(-1, -1, 641, 481);
        device->ClearAll();
        m.game->map->Render(device, m.game->camera);
        device->Frame(FRAME_END);
        local->mesh->flags = kept;
        return Grab(device);
    }
    void TearDown() override {
        MatchFixture::Key(SDL_SCANCODE_C, false);
        MatchFixture::Key(SDL_SCANCODE_W, false);
    }
};

TEST_P(CrawlView, ShowsNoneOfThePlayersOwnBody) {
    MatchFixture m;
    AlignClock(m);
    ASSERT_TRUE(m.Start(GetParam(), GAMETYPE_FFA, 1, 120, device));
    Player* local = m.LocalAlone();
    ASSERT_NE(local->mesh, nullptr);
    MatchFixture::Key(SDL_SCANCODE_C, true);
    m.Frames(30, 20);  // down on the ground
    ASSERT_EQ(local->crawling, 1);
    const struct {
        const char* name;
        bool forward;
        float pitch;
    } views[] = {{"still", false, 0},  {"still_up", false, -60},  {"still_down", false, 60},
                 {"forward", true, 0}, {"forward_up", true, -60}, {"forward_down", true, 60}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        MatchFixture::Key(SDL_SCANCODE_W, v.forward);
        for (int32_t step = 0; step < 12; ++step) {
            local->pitch = v.pitch;
            m.Frame(20);
            const Frame with = LevelFrame(m, local, true), without = LevelFrame(m, local, false);
            ASSERT_EQ(with.bgr.size(), without.bgr.size());
            int32_t body = 0;
            for (size_t i = 0; i < with.bgr.size(); i += 3)
                body += with.bgr[i] != without.bgr[i] || with.bgr[i + 1] != without.bgr[i + 1] ||
                        with.bgr[i + 2] != without.bgr[i + 2];
            if (body > 0) {
                Image image(with.width, with.height, PIXEL_RGB888);
                std::memcpy(image.pixels, with.bgr.data(), with.bgr.size());
                ScopedWorkingDir out(TAVRINEL_TEST_BIN_DIR);
                image.Save((std::string("crawl_") + std::to_string(GetParam()) + "_" + v.name + ".ppm").c_str());
                ADD_FAILURE() << body << " pixels of the player's own body in view, frame " << step
                              << " (animation frame " << local->animQueue->blend.frameA << ")";
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Arenas, CrawlView, ::testing::Values(0, 1, 2, 3, 4));

}  // namespace
