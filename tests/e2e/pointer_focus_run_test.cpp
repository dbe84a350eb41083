// A match's mouse look beside another program: while a window of the test's own has the input
// focus, the pointer over the match stays where the player put it; when the match has the
// focus again its view has not jumped, and the mouse turns it again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "common/run_program.h"
#include "e2e/screen_walk.h"

namespace {

using namespace std::chrono_literals;

constexpr auto LIMIT = 90s;

// Where the pointer is on the screen, as the X server says.
bool PointerAt(XDriver& input, int* x, int* y) {
    std::string out;
    return input.XDoTool({"getmouselocation", "--shell"}, &out) && std::sscanf(out.c_str(), "X=%d\nY=%d", x, y) == 2;
}

// A change of focus reaches the game's window system some time after the server made it (a
// fifth of a second later, as it waits for a focus that comes straight back): frames for a
// second of real time.
void Settle(WalkedGame& run) {
    const auto end = std::chrono::steady_clock::now() + 1s;
    run.watch.WaitFor([&] { return std::chrono::steady_clock::now() >= end; }, 2s);
    run.session.WaitForFrames(run.walk.display, PRESS_FRAMES, LIMIT);
}

double FrameDifference(const Frame& a, const Frame& b) {
    double sum = 0;
    for (size_t i = 0; i < a.bgr.size() && i < b.bgr.size(); ++i) sum += std::abs(int(a.bgr[i]) - int(b.bgr[i]));
    return a.bgr.empty() ? 0 : sum / double(a.bgr.size());
}

TEST(PointerFocus, MouseLookLeavesThePointerAloneWhileAnotherWindowHasTheFocus) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    TempDir dir;
    GameCopy copy(dir.path(), "tavrinel");
    // A Multiplayer match that no one joins: nothing in the level moves but the view.
    const std::vector<std::string> lone = LoneMultiplayerEnvironment();
    ASSERT_FALSE(lone.empty());
    WalkedGame run(server, copy, lone);
    ASSERT_TRUE(run.walk.ToMainMenu()) << run.walk.fault;
    Frame start;
    ASSERT_TRUE(run.walk.ToMultiplayerMatch(&start)) << run.walk.fault;
    const unsigned long display = run.walk.display;
    ASSERT_TRUE(run.session.WaitForSteadyFrame(display, 20s, &start));

    // Another program's window takes the focus; the pointer goes over the match, off its middle.
    int left = 0, top = 0;
    ASSERT_TRUE(run.watch.Origin(display, &left, &top));
    const unsigned long other = run.watch.MakeProbeWindow(left + 660, top, 200, 100);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(run.session.input.XDoTool({"windowfocus", "--sync", std::to_string(other)}));
    Settle(run);
    int x = 0, y = 0;
    ASSERT_TRUE(run.session.input.ToScreen(run.watch, display, 100, 120, &x, &y));
    ASSERT_TRUE(run.session.input.XDoTool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}));
    ASSERT_TRUE(run.session.WaitForFrames(display, 2 * PRESS_FRAMES, LIMIT));
    int px = -1, py = -1;
    ASSERT_TRUE(PointerAt(run.session.input, &px, &py));
    EXPECT_EQ(px, x) << "the match moved the pointer while another window had the focus";
    EXPECT_EQ(py, y);

    // The match has the focus again: its view is where it was, and the mouse turns it.
    ASSERT_TRUE(run.session.input.XDoTool({"windowfocus", "--sync", std::to_string(display)}));
    Settle(run);
    Frame back;
    ASSERT_TRUE(run.session.WaitForSteadyFrame(display, 20s, &back));
    EXPECT_LT(FrameDifference(start, back), 1.5) << "the view jumped when the focus came back";
    ASSERT_TRUE(run.session.input.XDoTool({"mousemove_relative", "--sync", "--", "60", "0"}));
    for (int i = 0; i < 24; ++i) {
        run.clock.RunFor(1);
        ASSERT_TRUE(run.clock.WaitUntilHeld(LIMIT));
    }
    Frame turned;
    ASSERT_TRUE(run.session.WaitForSteadyFrame(display, 20s, &turned));
    EXPECT_GT(FrameDifference(back, turned), 3.0) << "the mouse turns the view again";
    EXPECT_TRUE(run.game.Running()) << run.game.Err();
}

}  // namespace
