// A private X server for one test and what the test does on it as a player would: X input
// through xdotool, window grabs through xwd, and a watch on the server's top-level windows
// that never misses a window however briefly it is mapped.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/golden_frame.h"

// Xvfb on a display number it picks itself (-displayfd), so parallel tests never meet; it
// keeps running between clients (-noreset) and stops with the object.
class XServer {
public:
    explicit XServer(int width = 1024, int height = 768);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Running() const { return pid > 0; }
    // ":N", what DISPLAY is set to.
    const std::string& Display() const { return display; }

private:
    std::string display;
    int pid = -1;
};

// A top-level window as the server last described it.
struct XWindowInfo {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
    bool everMapped = false;
    bool destroyed = false;
    // When it was last mapped and unmapped, in the order of the watch's events (0: never).
    int mappedAt = 0, unmappedAt = 0;
    std::string resClass;  // WM_CLASS class part, read when the window was first mapped
};

// One Xlib connection that follows the root's children (created, configured, mapped,
// unmapped, destroyed) from the moment it is made.
class XWatch {
public:
    explicit XWatch(const XServer& server);
    ~XWatch();
    XWatch(const XWatch&) = delete;
    XWatch& operator=(const XWatch&) = delete;

    bool Connected() const { return display != nullptr; }
    // Takes every event the server has sent so far.
    void Pump();
    // Pumps until `done` holds or the time is up; gives the last answer of `done`.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // Every top-level window seen, in the order they were created.
    std::vector<XWindowInfo> Windows() const;
    // Mapped top-level windows, bottom of the stack first (as the server has them now).
    std::vector<unsigned long> MappedStack();
    // The first window seen of that class and size that is mapped now (0 if none).
    unsigned long FindMapped(const std::string& resClass, int width, int height);
    // The process that made the window (its _NET_WM_PID), or -1.
    int WindowPid(unsigned long window);
    // A window's top-left corner on the screen.
    bool Origin(unsigned long window, int* x, int* y);
    // Waits until the window has shown `frames` more frames (each a drawing after the last
    // one counted, as the server's damage reports tell) from the moment of the call, so
    // that input sent before the call has been in the game's hands for a whole frame;
    // false when the time ran out, the window is gone or wholly under another window (whose
    // drawing the server does not report), or the server reports no drawing.
    bool WaitForFrames(unsigned long window, int frames, std::chrono::milliseconds limit);
    // Whether one window above it covers it whole.
    bool Covered(unsigned long window);

    // A window of this connection's own, for checking the input path and the grabs (its
    // background is red 0x33, green 0x66, blue 0xCC); the events it gets are kept in order.
    unsigned long MakeProbeWindow(int x, int y, int width, int height);
    struct ProbeEvent {
        int type;  // X event type (ButtonPress 4, KeyPress 2, MotionNotify 6)
        int x, y;
        unsigned int detail;  // button number or key code
    };
    std::vector<ProbeEvent> probeEvents;
    // The key code the server gives a key symbol name ("Escape").
    unsigned int KeyCodeOf(const char* name);

private:
    void Note(unsigned long window);
    // Starts following the window's drawing (once); false when the server cannot tell.
    bool FollowDrawing(unsigned long window);
    void* display = nullptr;  // Display*, kept opaque so X's macros stay out of the tests
    int damageOpcode = -1, damageEvent = -1;
    std::map<unsigned long, unsigned long> damageOf;  // window -> its damage object
    std::map<unsigned long, uint64_t> drawn;          // window -> drawings reported
    unsigned long root = 0;
    unsigned long probe = 0;
    std::vector<unsigned long> order;
    int events = 0;
    std::map<unsigned long, XWindowInfo> windows;
};

// Input and grabs through the Debian tools, on one display.
class XDriver {
public:
    explicit XDriver(const XServer& server) : display(server.Display()) {}

    // A 640 x 480 game-space point of `window` as a point of the screen; the window may be
    // any size (the game space is stretched over it).
    bool ToScreen(XWatch& watch, unsigned long window, int gameX, int gameY, int* x, int* y);
    // Moves there through a point beside it, so the window always sees a motion.
    bool MoveTo(XWatch& watch, unsigned long window, int gameX, int gameY);
    // The button is held for a fifth of a second, long enough for a screen that looks at the
    // button's state once a frame to see it.
    bool Click(XWatch& watch, unsigned long window, int gameX, int gameY, int button = 1);
    // Gives the window the keyboard, then presses and releases each key (xdotool names:
    // "Escape", "Return", "space", "F12", "Up", "a").
    bool Keys(unsigned long window, const std::vector<std::string>& keys);
    // The same for one key held a fifth of a second, for screens that read the key table.
    bool HoldKey(unsigned long window, const std::string& key);
    // The window's pixels as they are on the screen now.
    bool Grab(unsigned long window, Frame* frame);

    // Runs xdotool with these arguments; true when it ended with 0. With `out`, what it
    // printed.
    bool XDoTool(const std::vector<std::string>& args, std::string* out = nullptr);

private:
    std::string display;
};

// Reads an X window dump (xwd's format: big-endian header, then the pixels in the server's
// own order) of a 24- or 32-bit true-colour picture into blue-green-red rows.
bool ReadXwd(const std::string& bytes, Frame* frame);

// The frame compared with the e2e room's expected frame `name` (tests/e2e/golden), with the
// tolerance that Mesa's software rasteriser's rounding asks for.
std::string CompareWithE2eGolden(const std::string& name, const Frame& frame, int tolerance = 8,
                                 double strayFraction = 0.003);
