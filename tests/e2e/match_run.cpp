#include "e2e/match_run.h"

#include <fstream>
#include <string>

#include "frontend/main_menu_screen.h"
#include "frontend/play_now_screen.h"
#include "game/hud.h"

using namespace std::chrono_literals;

namespace {

// The clock box is the time box's panel of the ammunition box: in box pixels from (8, 8) to
// (93, 36), its border an opaque green line. The display inside the border and the box around
// it are translucent, so what they look like depends on the level behind them; the border
// looks the same over any level. Its two upright sides, clear of the rounded corners:
constexpr int BOX_LEFT = DISPLAY_WIDTH - AMMO_BOX_FROM_RIGHT, BOX_TOP = DISPLAY_HEIGHT - AMMO_BOX_FROM_BOTTOM;
constexpr int BORDER_COLUMNS[] = {BOX_LEFT + 8, BOX_LEFT + 91};
constexpr int BORDER_TOP = BOX_TOP + 12, BORDER_BOTTOM = BOX_TOP + 28;

bool BorderGreen(const uint8_t* bgr) {
    const int b = bgr[0], g = bgr[1], r = bgr[2];
    return g >= 80 && r <= 70 && g - r >= 45 && g - b >= 30;
}

// Whether the side's line runs down the rows, a pixel either way of its column for rounding.
bool BorderSide(const Frame& frame, int column) {
    int rows = 0;
    for (int y = BORDER_TOP; y <= BORDER_BOTTOM; ++y)
        for (int x = column - 1; x <= column + 1; ++x)
            if (BorderGreen(frame.At(x, y))) {
                ++rows;
                break;
            }
    return rows * 5 >= (BORDER_BOTTOM - BORDER_TOP + 1) * 4;
}

}  // namespace

bool MatchClockShown(const Frame& frame) {
    if (frame.width != DISPLAY_WIDTH || frame.height != DISPLAY_HEIGHT) return false;
    for (int column : BORDER_COLUMNS)
        if (!BorderSide(frame, column)) return false;
    return true;
}

namespace {

// A screen's icons fly in on both clocks: each starts after its delay in time, and its
// flight moves on once a frame, so the slower the frames come the longer it takes (about
// 1 s at 60 frames a second, 4 s at 4, in 15 frames). Waits for the time and for `frames`
// frames as well, the most a loaded machine's slow frames ask for.
void WaitForFlights(GameSession& session, unsigned long display, std::chrono::milliseconds time, int frames) {
    const auto end = std::chrono::steady_clock::now() + time;
    session.WaitForFrames(display, frames, 120s);
    session.watch.WaitFor([&] { return std::chrono::steady_clock::now() >= end; }, time);
}

}  // namespace

void GoToMainMenu(GameSession& session, unsigned long display) {
    session.HoldKey(display, "Escape");
    // The last line's icon starts its flight 2 s in (after the intro's fade).
    WaitForFlights(session, display, 6000ms, 60);
}

void OpenPlayNow(GameSession& session, unsigned long display) {
    session.PressAt(display, MainMenuIconX(0), MainMenuIconY(0));
    // The Play Now screen's mode icons fly in half a second apart; the last one 3 s in (after
    // the main menu's fade), then its flight.
    WaitForFlights(session, display, 8000ms, 60);
}

bool WaitForMatchClock(GameSession& session, unsigned long display, std::chrono::milliseconds limit) {
    Frame frame;
    return session.watch.WaitFor([&] { return session.Grab(display, &frame) && MatchClockShown(frame); }, limit);
}

bool EnterMatch(GameSession& session, unsigned long display, int32_t mode, bool fromMainMenu,
                std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    if (fromMainMenu) OpenPlayNow(session, display);
    Frame frame;
    while (std::chrono::steady_clock::now() < end) {
        if (session.Grab(display, &frame) && MatchClockShown(frame)) return true;
        session.PressAt(display, PlayModeIconX(mode), PlayModeIconY(mode));
        session.watch.WaitFor([] { return false; }, 1000ms);
    }
    return false;
}

bool LeaveMatch(GameSession& session, unsigned long display, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    Frame frame;
    while (std::chrono::steady_clock::now() < end) {
        if (!session.Grab(display, &frame)) return false;
        if (!MatchClockShown(frame)) return true;
        session.HoldKey(display, "Escape");
        session.watch.WaitFor([] { return false; }, 500ms);
    }
    return false;
}

void PlayABit(GameSession& session, unsigned long display) {
    session.input.XDoTool({"windowfocus", std::to_string(display), "keydown", "w", "sleep", "1", "keyup", "w"});
    session.input.XDoTool({"windowfocus", std::to_string(display), "keydown", "d", "sleep", "0.4", "keyup", "d"});
    session.PressAt(display, DISPLAY_WIDTH / 2, DISPLAY_HEIGHT / 2);
}

void GiveUpTheRound(GameSession& session, unsigned long display) {
    session.HoldKey(display, "F5");
    session.watch.WaitFor([] { return false; }, 500ms);
    session.HoldKey(display, "F5");
}

int64_t ResidentKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}
