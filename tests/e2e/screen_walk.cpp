#include "e2e/screen_walk.h"

#include <thread>

#include "common/loopback_port.h"
#include "e2e/match_run.h"
#include "frontend/game_state.h"
#include "frontend/main_menu_screen.h"
#include "frontend/play_now_screen.h"
#include "platform/clock.h"

using namespace std::chrono_literals;

namespace {
// Real time a step may take on a loaded machine or in the sanitizer build.
constexpr auto STEP_LIMIT = 90s;
constexpr int MAIN_MENU_PLAY_NOW = 0;
}  // namespace

// Input sent while the clock holds is taken at the held time only once the game has drawn
// frames after it: on a loaded machine the game may not even have looked before the clock
// is raised, and would take it a turn later, so that what follows starts a turn late.
bool ScreenWalk::Settle(const char* what) {
    if (!session.WaitForFrames(display, PRESS_FRAMES, STEP_LIMIT))
        return (fault = std::string("no frames drawn after the ") + what), false;
    return true;
}

bool ScreenWalk::RunAndRest(uint64_t ms) {
    if (!session.input.MoveTo(session.watch, display, POINTER_REST_X, POINTER_REST_Y)) return (fault = "move"), false;
    if (!Settle("move")) return false;
    clock.RunFor(ms);
    if (!clock.WaitUntilHeld(STEP_LIMIT))
        return (fault = "the game's clock stopped at " + std::to_string(clock.GameTime())), false;
    Frame frame;
    if (!session.WaitForSteadyFrame(display, STEP_LIMIT, &frame))
        return (fault = "the screen never came to rest"), false;
    return true;
}

bool ScreenWalk::Press(const std::vector<std::string>& down, const std::vector<std::string>& up) {
    if (!session.input.XDoTool(down)) return (fault = "down"), false;
    // Seen down at the held time, then one frame of the clock runs with it down: the screen
    // reads it once a frame, and on a slow machine a press shorter than a frame is missed.
    if (!Settle("press")) return false;
    clock.RunFor(platform::TEST_CLOCK_TURN_MS);
    const bool seen = clock.WaitUntilHeld(STEP_LIMIT);
    if (!session.input.XDoTool(up)) return (fault = "up"), false;
    if (!seen) return (fault = "the clock stopped during a press"), false;
    return Settle("release");
}

bool ScreenWalk::Click(int x, int y) {
    if (!session.input.MoveTo(session.watch, display, x, y)) return (fault = "move"), false;
    return Press({"mousedown", "1"}, {"mouseup", "1"});
}

bool ScreenWalk::WhileStopped(const std::vector<std::string>& xdotool, uint64_t ms) {
    if (!game.Stop()) return (fault = "the game did not stop"), false;
    const bool sent = session.input.XDoTool(xdotool);
    if (!game.Continue()) return (fault = "the game did not go on"), false;
    if (!sent) return (fault = "input while stopped"), false;
    // Seen at the held time, then the clock's turn that a press of Press runs, so that the
    // screen comes to rest at the time it would after one.
    if (!Settle("input while stopped")) return false;
    clock.RunFor(platform::TEST_CLOCK_TURN_MS);
    if (!clock.WaitUntilHeld(STEP_LIMIT)) return (fault = "the clock stopped after the input"), false;
    return RunAndRest(ms);
}

bool ScreenWalk::ToIntro() {
    display = session.WaitForDisplay(STEP_LIMIT);
    if (!display) return (fault = "no display: " + game.Err()), false;
    if (!clock.WaitUntilHeld(STEP_LIMIT)) return (fault = "start-up never reached the intro"), false;
    return true;
}

bool ScreenWalk::ToMainMenu() {
    if (!ToIntro()) return false;
    if (!Press({"windowfocus", std::to_string(display), "keydown", "Escape"}, {"keyup", "Escape"})) return false;
    return RunAndRest(SCREEN_CHANGE_MS);
}

bool ScreenWalk::Choose(int x, int y, uint64_t ms) {
    if (!Click(x, y)) return false;
    return RunAndRest(ms);
}

bool ScreenWalk::Hold(int x, int y, uint64_t ms) {
    if (!session.input.MoveTo(session.watch, display, x, y) || !session.input.XDoTool({"mousedown", "1"}))
        return (fault = "mouse down"), false;
    // Seen down in frames at the held time first, then for `ms` of running time.
    if (!Settle("press")) return false;
    clock.RunFor(ms);
    const bool held = clock.WaitUntilHeld(STEP_LIMIT);
    if (!session.input.XDoTool({"mouseup", "1"})) return (fault = "mouse up"), false;
    if (!held) return (fault = "the clock stopped while the button was held"), false;
    if (!Settle("release")) return false;
    return RunAndRest(0);
}

bool ScreenWalk::Type(const std::vector<std::string>& keys, uint64_t ms) {
    if (!session.Keys(display, keys)) return (fault = "keys"), false;
    return RunAndRest(ms);
}

bool ScreenWalk::Rest(Frame* frame) { return session.WaitForSteadyFrame(display, STEP_LIMIT, frame); }

bool ScreenWalk::ToMultiplayerMatch(Frame* frame) {
    if (!Choose(MainMenuIconX(MAIN_MENU_PLAY_NOW), MainMenuIconY(MAIN_MENU_PLAY_NOW))) return false;
    if (!Click(PlayModeIconX(PLAYMODE_MULTIPLAYER), PlayModeIconY(PLAYMODE_MULTIPLAYER))) return false;
    clock.RunFor(SCREEN_CHANGE_MS);
    if (!session.watch.WaitFor(
            [&] {
                return clock.GameTime() >= clock.Target() && session.Grab(display, frame) && MatchClockShown(*frame);
            },
            STEP_LIMIT))
        return (fault = "no match drawn: " + game.Err()), false;
    return true;
}

std::vector<std::string> LoneMultiplayerEnvironment() {
    const int port = FreeLoopbackPort();
    if (port <= 0) return {};
    return {"TAVRINEL_LAN_ADDRESS=127.255.255.255", "TAVRINEL_LAN_PORT=" + std::to_string(port)};
}

int ScreenWalk::Quit() {
    if (!Click(SURRENDER_ICON_X, SURRENDER_ICON_Y)) return -3;
    // Shut-down waits on nothing of the clock; plenty of time is given all the same.
    clock.RunFor(600000);
    return game.Wait(STEP_LIMIT);
}
