// The front end walked as a player walks it, with the game's clock in the test's hand: every
// press is made while the clock holds, then the clock runs through the change of screen and
// on until the next screen has come to rest, where its picture is the same on every run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "e2e/driven_clock.h"
#include "e2e/game_run.h"

// Game time the walk gives a screen change: the fade-out of the screen left (1000 ms) and,
// for the next screen, its texts' longest delay (3000 ms) and their landing.
constexpr uint64_t SCREEN_CHANGE_MS = 7000;
// Where the walk leaves the pointer while a screen comes to rest: over no hot spot of any
// screen, so it draws the same on every run.
constexpr int POINTER_REST_X = 320, POINTER_REST_Y = 470;

class ScreenWalk {
public:
    ScreenWalk(GameSession& session, GameProcess& game, DrivenClock& clock)
        : session(session), game(game), clock(clock) {}

    // The display opened with the intro held.
    bool ToIntro();
    // From there Escape skips to the main menu, which rests.
    bool ToMainMenu();
    // Presses the hot spot resting at (x, y); the clock runs `ms` (a screen change unless
    // told otherwise) and the screen rests again.
    bool Choose(int x, int y, uint64_t ms = SCREEN_CHANGE_MS);
    // The left button held on (x, y) while `ms` of the game's time pass, as on a slider.
    bool Hold(int x, int y, uint64_t ms);
    // Keys pressed one after the other while the clock holds; then the clock runs `ms`.
    bool Type(const std::vector<std::string>& keys, uint64_t ms);
    // A press of the left button at (x, y) that the screen sees, the clock holding after it.
    bool Click(int x, int y);
    // xdotool run with these arguments while the game is stopped (SIGSTOP), so that all it
    // sends waits for the game at once, as input does between two frames of a slow one; then
    // the game goes on (SIGCONT), the clock runs a turn and `ms` more, and the screen rests.
    bool WhileStopped(const std::vector<std::string>& xdotool, uint64_t ms = SCREEN_CHANGE_MS);
    // The resting screen's picture.
    bool Rest(Frame* frame);
    // "Surrender" on the resting main menu; the exit code.
    int Quit();
    // From the resting main menu, Play Now and Multiplayer; the clock runs while the level
    // loads, until the match is drawn at the held time (its last frame in `frame`).
    bool ToMultiplayerMatch(Frame* frame);

    unsigned long display = 0;
    // What went wrong, for the test's message.
    std::string fault;

private:
    // Waits for the game to draw frames after input sent while the clock holds.
    bool Settle(const char* what);
    bool RunAndRest(uint64_t ms);
    // xdotool's `down` arguments, one frame of the clock, then `up`.
    bool Press(const std::vector<std::string>& down, const std::vector<std::string>& up);

    GameSession& session;
    GameProcess& game;
    DrivenClock& clock;
};

// The environment for a Multiplayer match that no one joins, on a loopback port of its own
// (none when no port is free): the level without bots, where nothing moves but what the
// player does.
std::vector<std::string> LoneMultiplayerEnvironment();

// Where start-up holds the driven clock: past its own waits (about 2.3 s of the clock), in
// the intro.
constexpr uint64_t WALK_START_MS = 4000;

// One run of the game on its own X server, walked with the test's clock.
struct WalkedGame {
    WalkedGame(XServer& server, const GameCopy& copy, const std::vector<std::string>& extraEnv = {})
        : watch(server),
          session(server, watch),
          clock(WALK_START_MS),
          game(copy, server, WithClock(clock, extraEnv)),
          walk(session, game, clock) {}
    XWatch watch;
    GameSession session;
    DrivenClock clock;
    GameProcess game;
    ScreenWalk walk;

private:
    static std::vector<std::string> WithClock(const DrivenClock& clock, std::vector<std::string> env) {
        env.push_back(clock.Environment());
        return env;
    }
};
