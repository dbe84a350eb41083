/*
 * Starts a private X server, follows its top-level windows over one Xlib connection, and sends
 * input and takes pictures through xdotool and xwd. Pump turns queued events into window records,
 * drawing counts and probe events; the waits and MappedStack pump for themselves, while Windows
 * and FindMapped read what was last pumped. A watch has to be connected before a window is
 * created, or that window stays unknown to it. The driver uses the watch to turn game coordinates
 * into screen ones, and a grab goes through a temporary file that ReadXwd checks and unpacks.
 */
#include "e2e/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/run_program.h"
#include "common/temp_dir.h"

// Last: the library's internal header (for the damage requests) defines min and max.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/damageproto.h>
#undef min
#undef max

namespace {

Display* Dpy(void* p) { return static_cast<Display*>(p); }

// A window can be gone by the time its event is read; that is no fault of the test.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The damage extension's report, queued as an event of its own type whose window is the
// drawable drawn on and whose serial is the damage object's id (the Xlib library of the
// extension is not needed for so little).
Bool DamageWireToEvent(Display* d, XEvent* event, xEvent* wire) {
    // The top bit of the wire type marks an event sent by a client. It is masked off so the type
    // equals the number Pump compares with, and kept as send_event. Returning True makes Xlib
    // queue the event.
    const auto* notify = reinterpret_cast<const xDamageNotifyEvent*>(wire);
    event->xany.type = notify->type & 0x7F;
    event->xany.serial = notify->damage;
    event->xany.send_event = (notify->type & 0x80) != 0;
    event->xany.display = d;
    event->xany.window = notify->drawable;
    return True;
}

// The caller makes sure that four bytes exist from `at`. They are read as unsigned, since a
// negative char would spill ones into the higher bytes; 00 00 00 07 gives 7.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// Counts the zero bits below a colour mask: 0xFF0000 gives 16, 0xFF gives 0. An empty mask gives 0
// instead of looping for ever.
int Shift(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

}  // namespace

XServer::XServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The child inherits the pipe's write end across exec and is told its number; the server picks
    // a free display and writes that number there, so servers running side by side do not collide.
    std::string fd = std::to_string(fds[1]);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // "-r": no auto-repeat. A key is pressed as often as xdotool presses it, however
        // long a loaded machine keeps xdotool from letting it go (the server's repeat would
        // type a name's letter twice after 660 ms).
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
               "-r", static_cast<char*>(nullptr));
        // _exit leaves out the exit handlers and buffered output the child copied from the test
        // process. Its end also closes the pipe, which the parent reads as a failed start.
        _exit(127);
    }
    // With the parent's own write end still open, a server that died early would never give end of
    // file, and the poll would sit out its 20 s.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return;
    }
    pid = child;
    // The number arrives once the server takes connections; a loaded machine can take
    // seconds to get there.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    // The newline proves the number is whole: \"1\" may arrive before \"2\\n\", and stopping early
    // would name display :1 instead of :12. The 20 s limit applies to each poll, not to the whole
    // loop.
    while (number.find('\n') == std::string::npos && poll(&wait, 1, 20000) > 0) {
        char buffer[16];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, size_t(n));
    }
    close(fds[0]);
    // Without a full number the server is unusable. It is killed and reaped here, and pid goes
    // back to -1 so the destructor leaves it alone.
    if (number.find('\n') == std::string::npos) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        return;
    }
    char name[24];
    std::snprintf(name, sizeof name, ":%d", std::atoi(number.c_str()));
    display = name;
}

XServer::~XServer() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

XWatch::XWatch(const XServer& server) {
    if (!server.Running()) return;
    // The handler holds for the whole process and replaces Xlib's default, which would end the
    // tests on the first error. Failed requests then show only in what the calls return.
    XSetErrorHandler(IgnoreXErrors);
    Display* d = XOpenDisplay(server.Display().c_str());
    if (!d) return;
    display = d;
    root = DefaultRootWindow(d);
    // Asks for creation, move, map, unmap and destruction events of the root's direct children.
    // Windows that exist already are not announced.
    XSelectInput(d, root, SubstructureNotifyMask);
    int firstError = 0;
    if (XQueryExtension(d, DAMAGE_NAME, &damageOpcode, &damageEvent, &firstError)) {
        // Extension event numbers are assigned by the server, so the converter is registered at
        // the base it reported. Without it Xlib could not decode these events.
        XESetWireToEvent(d, damageEvent + XDamageNotify, DamageWireToEvent);
        // The version is asked first: the server serves a client only what it says it knows.
        Display* dpy = d;  // the name the library's request macros use
        LockDisplay(dpy);
        xDamageQueryVersionReq* request;
        GetReq(DamageQueryVersion, request);
        request->reqType = uint8_t(damageOpcode);
        request->damageReqType = X_DamageQueryVersion;
        request->majorVersion = 1;
        request->minorVersion = 1;
        xDamageQueryVersionReply reply;
        // Waits for the server's reply. If none comes, both numbers become -1: that stops
        // FollowDrawing from sending requests and Pump from looking for reports.
        const bool answered = _XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, xTrue);
        UnlockDisplay(dpy);
        SyncHandle();
        if (!answered) damageOpcode = damageEvent = -1;
    } else {
        damageOpcode = damageEvent = -1;
    }
    // The round trip makes sure the server has handled the event selection before the constructor
    // returns, so a program started next cannot create a window unseen. False keeps events already
    // queued.
    XSync(d, False);
}

XWatch::~XWatch() {
    if (display) XCloseDisplay(Dpy(display));
}

// Keeps the first record of an id and its place in creation order, which Windows and FindMapped
// follow.
void XWatch::Note(unsigned long window) {
    if (windows.count(window)) return;
    order.push_back(window);
    windows[window].id = window;
}

void XWatch::Pump() {
    if (!display) return;
    Display* d = Dpy(display);
    // XPending sends buffered requests and does not block, so Pump returns once nothing is
    // waiting. Each event takes the next number, which later serves as the map and unmap stamp.
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        ++events;
        switch (e.type) {
            case CreateNotify:
                if (e.xcreatewindow.parent != root) break;
                Note(e.xcreatewindow.window);
                windows[e.xcreatewindow.window].x = e.xcreatewindow.x;
                windows[e.xcreatewindow.window].y = e.xcreatewindow.y;
                windows[e.xcreatewindow.window].width = e.xcreatewindow.width;
                windows[e.xcreatewindow.window].height = e.xcreatewindow.height;
                break;
            case ConfigureNotify:
                // Events for unknown windows are dropped here and in the cases below; indexing the
                // map without this test would create a blank record that `order` does not list.
                if (!windows.count(e.xconfigure.window)) break;
                windows[e.xconfigure.window].x = e.xconfigure.x;
                windows[e.xconfigure.window].y = e.xconfigure.y;
                windows[e.xconfigure.window].width = e.xconfigure.width;
                windows[e.xconfigure.window].height = e.xconfigure.height;
                break;
            case MapNotify: {
                if (!windows.count(e.xmap.window)) break;
                XWindowInfo& w = windows[e.xmap.window];
                w.mapped = w.everMapped = true;
                w.mappedAt = events;
                XClassHint hint{};
                // The class is asked for at mapping, since a program normally sets it after
                // creating the window and before showing it. Once found it is kept. A window
                // already gone makes the call return 0 and leaves the class empty.
                if (w.resClass.empty() && XGetClassHint(d, w.id, &hint)) {
                    if (hint.res_class) w.resClass = hint.res_class;
                    XFree(hint.res_name);
                    XFree(hint.res_class);
                }
                break;
            }
            case UnmapNotify:
                if (!windows.count(e.xunmap.window)) break;
                windows[e.xunmap.window].mapped = false;
                windows[e.xunmap.window].unmappedAt = events;
                break;
            case DestroyNotify:
                if (!windows.count(e.xdestroywindow.window)) break;
                // A window unmapped before it was destroyed keeps its earlier stamp.
                if (windows[e.xdestroywindow.window].mapped) windows[e.xdestroywindow.window].unmappedAt = events;
                windows[e.xdestroywindow.window].mapped = false;
                windows[e.xdestroywindow.window].destroyed = true;
                break;
            default:
                if (damageEvent >= 0 && e.type == damageEvent + XDamageNotify) {
                    // One report until the damage is taken away again: each is a new drawing.
                    ++drawn[e.xany.window];
                    // Taking the whole damage away (no repair, no parts) makes the object empty,
                    // and the next drawing is reported again. The flush sends this at once,
                    // because drawing done before the server gets it adds to the old damage
                    // without a new report.
                    Display* dpy = d;
                    LockDisplay(dpy);
                    xDamageSubtractReq* request;
                    GetReq(DamageSubtract, request);
                    request->reqType = uint8_t(damageOpcode);
                    request->damageReqType = X_DamageSubtract;
                    request->damage = uint32_t(e.xany.serial);
                    request->repair = None;
                    request->parts = None;
                    UnlockDisplay(dpy);
                    SyncHandle();
                    XFlush(d);
                }
                break;
            case ButtonPress:
            case KeyPress:
            case MotionNotify:
                // The last value stored is the button for a press, the keycode for a key and 0 for
                // a motion.
                if (e.xany.window != probe) break;
                if (e.type == ButtonPress)
                    probeEvents.push_back({e.type, e.xbutton.x, e.xbutton.y, e.xbutton.button});
                else if (e.type == KeyPress)
                    probeEvents.push_back({e.type, e.xkey.x, e.xkey.y, e.xkey.keycode});
                else
                    probeEvents.push_back({e.type, e.xmotion.x, e.xmotion.y, 0});
                break;
        }
    }
}

// Events are pumped before each test of the condition, and the condition is tested at least once
// even with a limit of 0. A condition that is never true makes this a pause that still reads
// events.
bool XWatch::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool XWatch::FollowDrawing(unsigned long window) {
    if (!display || damageOpcode < 0) return false;
    // One damage object per window is enough; a second would count the same drawing twice.
    if (damageOf.count(window)) return true;
    Display* dpy = Dpy(display);
    const XID damage = XAllocID(dpy);
    LockDisplay(dpy);
    xDamageCreateReq* request;
    GetReq(DamageCreate, request);
    request->reqType = uint8_t(damageOpcode);
    request->damageReqType = X_DamageCreate;
    request->damage = uint32_t(damage);
    request->drawable = uint32_t(window);
    // This level reports the change from no damage to some, so several drawings before Pump clears
    // it count as one. The request has no reply: true means it was issued, not that the window
    // still exists.
    request->level = XDamageReportNonEmpty;
    UnlockDisplay(dpy);
    SyncHandle();
    damageOf[window] = damage;
    return true;
}

// Looks for a single higher window that contains this one whole; two that cover it only together
// do not count. A 1024x768 window at 0,0 covers a 640x480 one at 192,144, since 1024 >= 832 and
// 768 >= 624. An unmapped window gives false.
bool XWatch::Covered(unsigned long window) {
    const std::vector<unsigned long> stack = MappedStack();
    auto at = std::find(stack.begin(), stack.end(), window);
    if (at == stack.end()) return false;
    const XWindowInfo& w = windows[window];
    for (auto above = at + 1; above != stack.end(); ++above) {
        const XWindowInfo& o = windows[*above];
        if (o.x <= w.x && o.y <= w.y && o.x + o.width >= w.x + w.width && o.y + o.height >= w.y + w.height) return true;
    }
    return false;
}

bool XWatch::WaitForFrames(unsigned long window, int frames, std::chrono::milliseconds limit) {
    // Drawing on a window hidden under another is not drawing the server reports.
    if (!FollowDrawing(window) || Covered(window)) return false;
    // What the server reported before this moment is taken first and not counted.
    XSync(Dpy(display), False);
    Pump();
    // Counting starts from here: with 10 reports so far and 3 frames wanted, the wait ends at 13.
    const uint64_t from = drawn[window];
    bool gone = false;
    const bool shown = WaitFor(
        [&] {
            auto w = windows.find(window);
            // A window destroyed or taken down will not be drawn on again, so the wait stops early
            // and fails. One that was never mapped is still waited for, as it may yet appear.
            gone = w != windows.end() && (w->second.destroyed || (w->second.everMapped && !w->second.mapped));
            return gone || drawn[window] >= from + uint64_t(frames);
        },
        limit);
    return shown && !gone;
}

// Returns copies in creation order; later pumping does not change a list already handed out.
std::vector<XWindowInfo> XWatch::Windows() const {
    std::vector<XWindowInfo> list;
    for (unsigned long id : order) list.push_back(windows.at(id));
    return list;
}

std::vector<unsigned long> XWatch::MappedStack() {
    std::vector<unsigned long> stack;
    if (!display) return stack;
    Pump();
    Window rootBack, parent, *children = nullptr;
    unsigned int count = 0;
    // The server lists children from bottom to top, so the last entry of the result is the topmost
    // window. Children the watch does not know, or holds as unmapped, are left out.
    if (!XQueryTree(Dpy(display), root, &rootBack, &parent, &children, &count)) return stack;
    for (unsigned int i = 0; i < count; ++i) {
        auto it = windows.find(children[i]);
        if (it != windows.end() && it->second.mapped) stack.push_back(children[i]);
    }
    if (children) XFree(children);
    return stack;
}

// Does not pump, so the answer is as fresh as the last Pump. The oldest match wins; 0 means none.
unsigned long XWatch::FindMapped(const std::string& resClass, int width, int height) {
    for (unsigned long id : order) {
        const XWindowInfo& w = windows[id];
        if (w.mapped && w.resClass == resClass && w.width == width && w.height == height) return id;
    }
    return 0;
}

// Reads the process id the window's own program put on it; -1 when it set none or the property has
// another form.
int XWatch::WindowPid(unsigned long window) {
    if (!display) return -1;
    Display* d = Dpy(display);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    int pid = -1;
    // Xlib hands out 32-bit properties as an array of long, even where a long has 64 bits, so the
    // value is read as unsigned long.
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = int(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

// Asks the server where the window's inner corner lies now, so the answer does not depend on
// recorded events.
bool XWatch::Origin(unsigned long window, int* x, int* y) {
    if (!display) return false;
    Window child;
    return XTranslateCoordinates(Dpy(display), window, root, 0, 0, x, y, &child);
}

unsigned long XWatch::MakeProbeWindow(int x, int y, int width, int height) {
    if (!display) return 0;
    Display* d = Dpy(display);
    XSetWindowAttributes attributes{};
    // Keeps a window manager from moving or framing the probe, so it stays at the given place.
    attributes.override_redirect = True;
    attributes.background_pixel = 0x3366CC;  // red 0x33, green 0x66, blue 0xCC on the server's 24-bit screen
    attributes.event_mask = ButtonPressMask | KeyPressMask | PointerMotionMask;
    probe = XCreateWindow(d, root, x, y, unsigned(width), unsigned(height), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWEventMask | CWBackPixel, &attributes);
    XMapRaised(d, probe);
    // The probe exists on the server before the caller sends input to it. Pump collects input for
    // the latest probe alone.
    XSync(d, False);
    return probe;
}

// Keycodes depend on the server's keyboard map; this gives the number to compare with a probe's
// key events.
unsigned int XWatch::KeyCodeOf(const char* name) {
    if (!display) return 0;
    return XKeysymToKeycode(Dpy(display), XStringToKeysym(name));
}

// Game coordinates run over 640x480 whatever the window's size. In an 800x600 window at 112,84 the
// point 320,240 becomes 112 + 320 * 800 / 640 = 512 and 84 + 240 * 600 / 480 = 384. Multiplying
// first keeps the fraction from being lost. A window the watch has no record of is taken as
// 640x480.
bool XDriver::ToScreen(XWatch& watch, unsigned long window, int gameX, int gameY, int* x, int* y) {
    int left, top;
    if (!watch.Origin(window, &left, &top)) return false;
    watch.Pump();
    int width = 640, height = 480;
    for (const XWindowInfo& w : watch.Windows())
        if (w.id == window) {
            width = w.width;
            height = w.height;
        }
    *x = left + gameX * width / 640;
    *y = top + gameY * height / 480;
    return true;
}

bool XDriver::XDoTool(const std::vector<std::string>& args, std::string* out) {
    TempDir here;
    ProgramResult r = RunProgram("/usr/bin/xdotool", args, here.path().string(), {"DISPLAY=" + display});
    if (out) *out = r.out;
    return r.exitCode == 0;
}

bool XDriver::MoveTo(XWatch& watch, unsigned long window, int gameX, int gameY) {
    int x, y;
    if (!ToScreen(watch, window, gameX, gameY, &x, &y)) return false;
    // Through a point beside it, so the window sees a motion even when the pointer was there
    // already (a screen may have moved the game's cursor meanwhile).
    return XDoTool({"mousemove", "--sync", std::to_string(x + 3), std::to_string(y + 3), "mousemove", "--sync",
                    std::to_string(x), std::to_string(y)});
}

bool XDriver::Click(XWatch& watch, unsigned long window, int gameX, int gameY, int button) {
    if (!MoveTo(watch, window, gameX, gameY)) return false;
    const std::string b = std::to_string(button);
    // Press, pause and release go in one xdotool run, which holds the button for 0.2 s. If the
    // pointer could not be placed, nothing is pressed.
    return XDoTool({"mousedown", b, "sleep", "0.2", "mouseup", b});
}

bool XDriver::HoldKey(unsigned long window, const std::string& key) {
    // Keys go to the window with the focus, so it is set first in the same run.
    return XDoTool({"windowfocus", std::to_string(window), "keydown", key, "sleep", "0.2", "keyup", key});
}

bool XDriver::Keys(unsigned long window, const std::vector<std::string>& keys) {
    // Each entry is a key name as xdotool knows it, not text to type; one run sends them in the
    // order given.
    std::vector<std::string> args = {"windowfocus", std::to_string(window), "key", "--delay", "40"};
    args.insert(args.end(), keys.begin(), keys.end());
    return XDoTool(args);
}

bool XDriver::Grab(unsigned long window, Frame* frame) {
    TempDir here;
    std::string file = here.File("grab.xwd");
    ProgramResult r = RunProgram("/usr/bin/xwd", {"-silent", "-id", std::to_string(window), "-out", file},
                                 here.path().string(), {"DISPLAY=" + display});
    // The file is read while the temporary folder still exists. A failed grab leaves the frame as
    // it was, since ReadXwd writes to it after its last check.
    return r.exitCode == 0 && ReadXwd(ReadWholeFile(file), frame);
}

// Unpacks an xwd picture into tightly packed blue, green, red bytes, top row first. False means
// the input is too short or of another format.
bool ReadXwd(const std::string& bytes, Frame* frame) {
    constexpr size_t FIELDS = 25 * 4;  // the fixed part of the header, 25 big-endian words
    if (bytes.size() < FIELDS) return false;
    auto field = [&](int i) { return BigEndian32(bytes, size_t(i) * 4); };
    const uint32_t headerSize = field(0), version = field(1), format = field(2), width = field(4), height = field(5),
                   byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12), visualClass = field(13),
                   red = field(14), green = field(15), blue = field(16), colours = field(19);
    // Version 7, a Z pixmap of a true- or direct-colour visual.
    if (version != 7 || format != 2 || (visualClass != 4 && visualClass != 5)) return false;
    // The size limit keeps the sizes computed below small: 16384 * 16384 * 3 is about 805 million
    // bytes.
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0 || width > 16384 || height > 16384)
        return false;
    const size_t step = bitsPerPixel / 8;
    // A row may be padded beyond its pixels but not shorter. As width is at least 1, this also
    // rules out a zero divisor below.
    if (size_t(bytesPerLine) < size_t(width) * step || headerSize < FIELDS) return false;
    // The header size includes the window name after the fixed words; the colour table follows
    // with 12 bytes an entry. A 107-byte header with 256 colours puts the pixels at 107 + 3072 =
    // 3179.
    const size_t start = size_t(headerSize) + size_t(colours) * 12;
    // The first test keeps the subtraction from wrapping below zero, and dividing by the row
    // length avoids a product that could overflow.
    if (start > bytes.size() || (bytes.size() - start) / bytesPerLine < height) return false;
    frame->width = int32_t(width);
    frame->height = int32_t(height);
    frame->bgr.assign(size_t(width) * height * 3, 0);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data()) + start;
    const int rs = Shift(red), gs = Shift(green), bs = Shift(blue);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = data + size_t(y) * bytesPerLine + x * step;
            uint32_t v = 0;
            // Order 0 has the lowest byte first; otherwise the bytes are taken from the end. The
            // bytes 00 33 66 CC in the second order give 0x003366CC, which the usual masks split
            // into red 0x33, green 0x66 and blue 0xCC, stored as CC 66 33.
            for (size_t i = 0; i < step; ++i) v |= uint32_t(p[byteOrder == 0 ? i : step - 1 - i]) << (8 * i);
            uint8_t* out = frame->bgr.data() + (size_t(y) * width + x) * 3;
            out[0] = uint8_t((v & blue) >> bs);
            out[1] = uint8_t((v & green) >> gs);
            out[2] = uint8_t((v & red) >> rs);
        }
    return true;
}

std::string CompareWithE2eGolden(const std::string& name, const Frame& frame, int tolerance, double strayFraction) {
    return CompareWithGolden(name, frame, tolerance, strayFraction);
}
