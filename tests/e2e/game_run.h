// The game as a player starts it: a copy of the runtime folder the build made, the program
// started there on a private X server with SDL's X11 driver, Mesa's software OpenGL and
// silent sound, and its window found, driven and grabbed through the X server.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "e2e/x_session.h"
#include "menulib/icon_3d.h"

// The game's own sizes on the screen.
constexpr int SPLASH_WIDTH = 400, SPLASH_HEIGHT = 300;
constexpr int DISPLAY_WIDTH = 640, DISPLAY_HEIGHT = 480;
// The class X gives every window of the game (the program's file name).
constexpr const char* GAME_WINDOW_CLASS = "game";

// The runtime folder copied to <parent>/<name>, without any record files a
// developer's own run left in the build's copy, so every run starts as a fresh install.
// The copy's path goes into the program's single-instance name: copies whose names differ
// in a letter or a digit 1-9 may run together.
class GameCopy {
public:
    GameCopy(const std::filesystem::path& parent, const std::string& name);
    const std::filesystem::path& Folder() const { return folder; }
    std::string File(const std::string& name) const { return (folder / name).string(); }

private:
    std::filesystem::path folder;
};

// One run of the copy's `game`. Standard output and error go to files beside the folder.
class GameProcess {
public:
    GameProcess(const GameCopy& copy, const XServer& server, const std::vector<std::string>& extraEnv = {});
    ~GameProcess();  // a run still going is killed
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool Started() const { return pid > 0; }
    bool Running();
    // Waits for the end; the exit code, or -1 for a signal and -2 when the time ran out (the
    // process is killed then).
    int Wait(std::chrono::milliseconds limit);
    int Pid() const { return pid; }
    // SIGSTOP, returning once the process is stopped; SIGCONT.
    bool Stop();
    bool Continue();
    std::string Err() const { return ReadWholeFile(capture.File("err")); }
    std::string Out() const { return ReadWholeFile(capture.File("out")); }

private:
    TempDir capture;
    int pid = -1;
    int exitCode = -3;
};

// What the later screen and match runs call.
class GameSession {
public:
    GameSession(XServer& server, XWatch& watch) : server(server), watch(watch), input(server) {}

    // The splash (while start-up loads) and the 640 x 480 display, once mapped.
    unsigned long WaitForSplash(std::chrono::milliseconds limit);
    unsigned long WaitForDisplay(std::chrono::milliseconds limit);
    // Presses the left button on a hot spot: the centre of the rectangle a screen gives its
    // icon, in the 640 x 480 game space.
    bool PressHotSpot(unsigned long display, const HitRect& hit);
    // The left button pressed on a game-space point of the display, and a key of it, each
    // held until the game has drawn frames with it down (a screen looks at the button and
    // the key table once a frame, and on a loaded machine one frame can outlast a player's
    // press), then let go until it has drawn frames with it up.
    bool PressAt(unsigned long display, int gameX, int gameY);
    bool Keys(unsigned long display, const std::vector<std::string>& keys) { return input.Keys(display, keys); }
    bool HoldKey(unsigned long display, const std::string& key);
    // Waits until the display has drawn `frames` frames from now (or is gone, or the time is
    // up): what was sent to it before has been in the game's hands for a frame.
    bool WaitForFrames(unsigned long display, int frames, std::chrono::milliseconds limit) {
        return watch.WaitForFrames(display, frames, limit);
    }
    // The way a player leaves: Escape skips the intro to the main menu, whose Surrender icon
    // is pressed until the game has ended (its icon flies in first). The exit code, or -2
    // when the time ran out.
    int Quit(GameProcess& game, unsigned long display, std::chrono::milliseconds limit);
    // The topmost mapped 640 x 480 game window (0 if none).
    unsigned long TopDisplay();
    // Grabs the window until two grabs in a row agree and show more than one colour (a frame
    // that was painted and stopped changing, as a menu screen does once its pieces have
    // flown in) or the time is up; the last grab.
    bool WaitForSteadyFrame(unsigned long window, std::chrono::milliseconds limit, Frame* frame);
    bool Grab(unsigned long window, Frame* frame) { return input.Grab(window, frame); }
    // Ends the runs as a player does: clicks where "Surrender" lands on the main menu (the
    // first click also skips the intro) on every game display, until the games have ended
    // or the time is up. False when one still runs.
    bool Surrender(const std::vector<GameProcess*>& games, std::chrono::milliseconds limit);

    XServer& server;
    XWatch& watch;
    XDriver input;

private:
    bool Hold(unsigned long display, const std::vector<std::string>& down, const std::vector<std::string>& up);
};

// The frames a press is held for, and let go for: one may be a frame begun before it came,
// and one drawing more is allowed for a frame the server reports in two parts.
constexpr int PRESS_FRAMES = 3;

// Properties a match frame is checked by, as its pixels depend on real time and chance.
// The share of the frame's pixels that are not (near) one colour: a drawn level covers most.
double DrawnShare(const Frame& frame, int tolerance = 12);
// Whether the area around (x, y) differs from its surroundings: a picture such as the aiming
// mark or a head-up element drawn there.
bool SomethingDrawnAt(const Frame& frame, int x, int y, int radius);
