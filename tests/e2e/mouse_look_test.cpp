// A match played with the mouse alone on a real X server: relative pointer motion turns the
// view by what the player update's mouse formula gives for the distance and the mouse
// sensitivity, motion up and down changes the pitch, the button fires; back in the menus the
// pointer follows the mouse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <thread>

#include "e2e/screen_walk.h"
#include "frontend/match_settings.h"
#include "frontend/settings_file.h"
#include "game/hud.h"

namespace {

using namespace std::chrono_literals;
using MatchRun = WalkedGame;

constexpr auto LIMIT = 90s;

// Mean difference of two frames' channels over a box, the second read `sx`, `sy` pixels on.
double MeanDifference(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1, int sx = 0, int sy = 0) {
    double sum = 0;
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (x + sx < 0 || y + sy < 0 || x + sx >= a.width || y + sy >= a.height) continue;
            const uint8_t* p = a.At(x + sx, y + sy);
            const uint8_t* q = b.At(x, y);
            for (int c = 0; c < 3; ++c) sum += std::abs(int(p[c]) - int(q[c]));
            n += 3;
        }
    return n ? sum / double(n) : 0;
}

// The shift along one axis by which the box of `after` best matches `before`: a point of
// `before` at x is found in `after` at x - shift (a view turned right moves the scene left).
int BestShift(const Frame& before, const Frame& after, bool vertical, int x0, int y0, int x1, int y1, int range) {
    int best = 0;
    double bestDiff = 1e9;
    for (int s = -range; s <= range; ++s) {
        const double d = vertical ? MeanDifference(before, after, x0, y0, x1, y1, 0, s)
                                  : MeanDifference(before, after, x0, y0, x1, y1, s, 0);
        if (d < bestDiff) bestDiff = d, best = s;
    }
    return best;
}

// The whole frame's mean difference.
double FrameDifference(const Frame& a, const Frame& b) {
    return MeanDifference(a, b, 0, 0, DISPLAY_WIDTH, DISPLAY_HEIGHT);
}

class Play {
public:
    explicit Play(MatchRun& run) : run(run) {}

    // Frames pass with the game's time all but held: a millisecond each, so nothing of the
    // level moves, and the mouse's smoothing settles between two motions.
    bool Frames(int count) {
        for (int i = 0; i < count; ++i) {
            run.clock.RunFor(1);
            if (!run.clock.WaitUntilHeld(LIMIT)) return false;
        }
        return true;
    }
    bool Relative(int dx, int dy) {
        return run.session.input.XDoTool(
            {"mousemove_relative", "--sync", "--", std::to_string(dx), std::to_string(dy)});
    }
    // A motion, then frames enough for it to be read and its smoothing to die away.
    bool Turn(int dx) { return Relative(dx, 0) && Frames(24); }
    bool Still(Frame* frame) { return Frames(3) && run.session.WaitForSteadyFrame(run.walk.display, 20s, frame); }
    // Motion up or down while the time runs (the pitch moves by the frame's time), until the
    // view has moved that way; the vertical shift seen.
    int Look(int dy, const Frame& from, Frame* frame) {
        int shift = 0;
        for (int tries = 0; tries < 6 && shift == 0; ++tries) {
            run.clock.RunFor(3000);
            if (!Relative(0, dy) || !run.clock.WaitUntilHeld(LIMIT) || !Still(frame)) return 0;
            // Beside the aiming mark, below the table of scores, above the gun.
            shift = BestShift(from, *frame, true, 236, 125, 300, 225, 100);
        }
        return shift;
    }

    MatchRun& run;
};

// The mouse sensitivity of the configuration screen: the default, and full as a saved setting.
class MouseLook : public testing::TestWithParam<float> {};

TEST_P(MouseLook, AMatchPlayedWithTheMouseAlone) {
    const float sensitivity = GetParam();
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    if (sensitivity != GetMouseSensitivity()) {
        SavedSettings settings;
        settings.mouseSensitivity = sensitivity;
        uint8_t bytes[SAVED_SETTINGS_SIZE];
        EncodeSettings(settings, bytes);
        WriteWholeFile(copy.File(SETTINGS_FILE_NAME), std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    }
    // A Multiplayer match that no one joins: the level without bots, so nothing in it moves
    // but the view.
    const std::vector<std::string> lone = LoneMultiplayerEnvironment();
    ASSERT_FALSE(lone.empty());
    MatchRun run(server, copy, lone);
    ASSERT_TRUE(run.walk.ToMainMenu()) << run.walk.fault;
    Frame frame;
    ASSERT_TRUE(run.walk.ToMultiplayerMatch(&frame)) << run.walk.fault;
    Play play(run);
    Frame start;
    ASSERT_TRUE(play.Still(&start));

    // A turn to the right moves the scene left.
    ASSERT_TRUE(play.Turn(60));
    Frame turned;
    ASSERT_TRUE(play.Still(&turned));
    const int shift = BestShift(start, turned, false, 200, 40, 440, 150, 150);
    EXPECT_GT(shift, 10) << "a motion to the right turns the view right";
    ASSERT_TRUE(play.Turn(-60));
    ASSERT_TRUE(play.Still(&turned));
    EXPECT_LT(FrameDifference(start, turned), 1.5) << "the same motion back turns back";

    // A whole turn: a motion read in one frame turns by distance / 180 x the mouse factor x
    // the smoothing's first half, the mouse factor being the sensitivity x 1.5.
    const double factor = sensitivity * 1.5;
    const double perPixel = 0.5 * (1.0 / 180.0) * factor;
    const int whole = int(std::lround(2 * M_PI / perPixel));
    int left = whole;
    Frame half;
    while (left > 0) {
        const int step = std::min(left, 100);
        ASSERT_TRUE(play.Turn(step));
        left -= step;
        if (left <= whole / 2 && half.bgr.empty()) {
            ASSERT_TRUE(play.Still(&half));
        }
    }
    ASSERT_TRUE(play.Still(&turned));
    EXPECT_GT(FrameDifference(start, half), 8.0) << "half way round the view faces elsewhere";
    EXPECT_LT(FrameDifference(start, turned), 3.0) << whole << " pixels of motion turn the view once round";
    // Five per cent more is seen.
    ASSERT_TRUE(play.Turn(whole / 20));
    Frame over;
    ASSERT_TRUE(play.Still(&over));
    EXPECT_GT(FrameDifference(start, over), 3 * FrameDifference(start, turned) + 2.0);
    ASSERT_TRUE(play.Turn(-(whole / 20)));

    // Motion up and down changes the pitch, the same way each time.
    ASSERT_TRUE(play.Still(&start));
    const int up = play.Look(-20, start, &frame);
    EXPECT_NE(up, 0) << "motion up changes the pitch";
    Frame raised = frame;
    const int down = play.Look(20, raised, &frame);
    EXPECT_NE(down, 0) << "motion down changes the pitch";
    EXPECT_TRUE((up > 0) != (down > 0)) << up << " then " << down;

    // The button fires: the ammunition count in its box goes down.
    const int boxLeft = DISPLAY_WIDTH - AMMO_BOX_FROM_RIGHT, boxTop = DISPLAY_HEIGHT - AMMO_BOX_FROM_BOTTOM;
    ASSERT_TRUE(play.Still(&start));
    ASSERT_TRUE(run.session.input.XDoTool({"mousedown", "1"}));
    std::this_thread::sleep_for(200ms);
    run.clock.RunFor(1000);
    const bool held = run.clock.WaitUntilHeld(LIMIT);
    ASSERT_TRUE(run.session.input.XDoTool({"mouseup", "1"}));
    ASSERT_TRUE(held);
    ASSERT_TRUE(play.Still(&frame));
    EXPECT_GT(MeanDifference(start, frame, boxLeft, boxTop + 35, boxLeft + AMMO_BOX_WIDTH, boxTop + 65), 2.0)
        << "the ammunition count changed";

    // Back in the menus the pointer follows the mouse, relative motion as absolute.
    ASSERT_TRUE(run.session.HoldKey(run.walk.display, "Escape"));
    run.clock.RunFor(SCREEN_CHANGE_MS);
    ASSERT_TRUE(run.clock.WaitUntilHeld(LIMIT));
    Frame menu, moved, placed;
    ASSERT_TRUE(run.session.input.MoveTo(run.watch, run.walk.display, 100, 440));
    ASSERT_TRUE(play.Still(&menu));
    ASSERT_TRUE(play.Relative(150, -40));
    ASSERT_TRUE(play.Still(&moved));
    ASSERT_TRUE(run.session.input.MoveTo(run.watch, run.walk.display, 250, 400));
    ASSERT_TRUE(play.Still(&placed));
    // Around where the pointer went (the screen's background moves on its own elsewhere).
    const double away = MeanDifference(menu, moved, 230, 380, 290, 440);
    EXPECT_GT(away, 1.0) << "the pointer moved";
    EXPECT_LT(MeanDifference(moved, placed, 230, 380, 290, 440), away / 4) << "to where the mouse went";
    EXPECT_TRUE(run.game.Running()) << run.game.Err();
}

INSTANTIATE_TEST_SUITE_P(Sensitivity, MouseLook, testing::Values(0.5f, 1.0f));

}  // namespace
