// The message box's own controls on a private X server: it ends on OK (a left click on the
// button, Return, Escape or space) and on the window manager's close, and on nothing else (a
// click beside the button, another button, a press dragged off the button, another key);
// after a quit signal it is never shown. The box runs in a copy of this test program; the
// test finds its window, sends it the server's events, and sees whether it is still there.
// gtest first: the X headers' macros (None, Bool) would break its names.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
// clang-format on
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/run_program.h"
#include "common/temp_dir.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/system.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* BOX_VARIABLE = "TAVRINEL_MESSAGE_BOX_CHILD";
constexpr const char* BOX_TEXT = "Unable to open video device.";
constexpr const char* BOX_TITLE = "Box under test";
// The button's colour, as the box paints it.
constexpr unsigned long BUTTON_COLOUR = 0x696663;

// The box, shown by the copy of this program the tests start: "show" shows it, "quit" takes a
// quit signal first.
TEST(MessageBoxChild, ShowsTheBox) {
    const char* mode = std::getenv(BOX_VARIABLE);
    if (!mode) GTEST_SKIP() << "run by the MessageBoxControls tests";
    if (std::strcmp(mode, "quit") == 0) {
        platform::QuitOnSignals();
        std::raise(SIGTERM);
    }
    platform::ShowMessageBox(BOX_TEXT, BOX_TITLE);
}

// Xvfb on a display number it picks itself, so that tests side by side never meet.
class PrivateXServer {
public:
    PrivateXServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const pid_t child = fork();
        if (child == 0) {
            // The server goes with the test, however the test ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (child < 0) {
            close(fds[0]);
            return;
        }
        pid = child;
        // The number comes once the server takes connections; a loaded machine takes seconds.
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&wait, 1, 30000) > 0) {
            char buffer[16];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, size_t(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) return;
        display = ":" + std::to_string(std::atoi(number.c_str()));
    }
    ~PrivateXServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    std::string display;  // empty when no server runs

private:
    pid_t pid = -1;
};

// The box in its program, watched from a connection of the test's own.
class BoxRun {
public:
    BoxRun(const PrivateXServer& server, const char* mode) {
        x = XOpenDisplay(server.display.c_str());
        if (!x) return;
        // Every top-level window made from now on is seen, however briefly it stands.
        XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
        XSync(x, False);
        pid = SpawnProgram(platform::GetModulePath(), {"--gtest_filter=MessageBoxChild.*"}, dir.path().string(),
                           {std::string(BOX_VARIABLE) + "=" + mode, "DISPLAY=" + server.display, "SDL_VIDEODRIVER=x11"},
                           dir.File("out"), dir.File("err"));
    }
    ~BoxRun() {
        if (pid > 0 && !Ended()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (x) XCloseDisplay(x);
    }
    bool Started() const { return x && pid > 0; }

    // Whether the program has ended (its exit code then in `code`).
    bool Ended() {
        if (code != -1) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    bool EndsWithin(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (!Ended() && Clock::now() < end) std::this_thread::sleep_for(5ms);
        return Ended();
    }
    // Takes the root's notifications; whether a window was ever made on the screen.
    bool AnyWindowMade() {
        while (XPending(x)) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == CreateNotify) made = true;
        }
        return made;
    }

    // Waits for the box's window, mapped and painted with its button; false when the time ran out.
    bool FindBox(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end && !Ended()) {
            AnyWindowMade();
            if (!box) box = WindowNamed(BOX_TITLE);
            if (box && FindButton()) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // A click (press and release) of `button` at the window's own position, as the server
    // delivers it.
    void Click(int px, int py, unsigned button = Button1) {
        Press(ButtonPress, px, py, button);
        Press(ButtonRelease, px, py, button);
        XSync(x, False);
    }
    void Press(int type, int px, int py, unsigned button) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = x;
        event.xbutton.window = box;
        event.xbutton.root = DefaultRootWindow(x);
        event.xbutton.x = px;
        event.xbutton.y = py;
        event.xbutton.button = button;
        event.xbutton.same_screen = True;
        XSendEvent(x, box, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        XSync(x, False);
    }
    void Key(KeySym key) {
        XEvent event{};
        event.xkey.type = KeyPress;
        event.xkey.display = x;
        event.xkey.window = box;
        event.xkey.root = DefaultRootWindow(x);
        event.xkey.keycode = XKeysymToKeycode(x, key);
        event.xkey.same_screen = True;
        XSendEvent(x, box, False, KeyPressMask, &event);
        XSync(x, False);
    }
    // The window manager's close: WM_DELETE_WINDOW of the WM_PROTOCOLS.
    void Close() {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = box;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, box, False, NoEventMask, &event);
        XSync(x, False);
    }

    // Whether the box has gone around its loop a few times since now: it looks at its events
    // every turn and waits in between, and each wait is a switch its thread counts. What was
    // sent before the call has been looked at once this is true.
    bool TurnsPass(int turns, std::chrono::milliseconds limit) {
        const long first = Switches();
        const auto end = Clock::now() + limit;
        while (Clock::now() < end && !Ended()) {
            if (Switches() >= first + turns) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    TempDir dir;
    Display* x = nullptr;
    pid_t pid = -1;
    int code = -1;
    ::Window box = 0;
    int buttonLeft = 0, buttonTop = 0, buttonRight = 0, buttonBottom = 0, width = 0, height = 0;

private:
    long Switches() {
        const std::string status =
            ReadWholeFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
        const size_t at = status.find("voluntary_ctxt_switches:");
        return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 24);
    }
    ::Window WindowNamed(const char* name) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* title = nullptr;
            if (XFetchName(x, children[i], &title) && title) {
                if (std::strcmp(title, name) == 0) found = children[i];
                XFree(title);
            }
        }
        if (children) XFree(children);
        return found;
    }
    // The button as the box drew it: the bounds of its colour.
    bool FindButton() {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x, box, &attributes) || attributes.map_state != IsViewable) return false;
        width = attributes.width;
        height = attributes.height;
        XImage* image = XGetImage(x, box, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image) return false;
        buttonLeft = width;
        buttonTop = height;
        buttonRight = buttonBottom = -1;
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
                if ((XGetPixel(image, px, py) & 0xFFFFFF) == BUTTON_COLOUR) {
                    buttonLeft = std::min(buttonLeft, px);
                    buttonTop = std::min(buttonTop, py);
                    buttonRight = std::max(buttonRight, px);
                    buttonBottom = std::max(buttonBottom, py);
                }
        XDestroyImage(image);
        return buttonRight > buttonLeft + 4 && buttonBottom > buttonTop + 4;
    }
    bool made = false;
};

struct Control {
    const char* what;
    std::function<void(BoxRun&)> act;
    bool closes;
};

int MiddleX(const BoxRun& b) { return (b.buttonLeft + b.buttonRight) / 2; }
int MiddleY(const BoxRun& b) { return (b.buttonTop + b.buttonBottom) / 2; }

const Control CONTROLS[] = {
    {"a left click on OK", [](BoxRun& b) { b.Click(MiddleX(b), MiddleY(b)); }, true},
    {"Return", [](BoxRun& b) { b.Key(XK_Return); }, true},
    {"Escape", [](BoxRun& b) { b.Key(XK_Escape); }, true},
    {"space", [](BoxRun& b) { b.Key(XK_space); }, true},
    {"the window manager's close", [](BoxRun& b) { b.Close(); }, true},
    {"a left click over the text", [](BoxRun& b) { b.Click(b.width / 2, b.buttonTop / 2); }, false},
    {"a left click beside OK", [](BoxRun& b) { b.Click(b.buttonLeft / 2, MiddleY(b)); }, false},
    {"a left click just below OK", [](BoxRun& b) { b.Click(MiddleX(b), b.buttonBottom + 3); }, false},
    {"a right click on OK", [](BoxRun& b) { b.Click(MiddleX(b), MiddleY(b), Button3); }, false},
    {"a press on OK let go beside it",
     [](BoxRun& b) {
         b.Press(ButtonPress, MiddleX(b), MiddleY(b), Button1);
         b.Press(ButtonRelease, b.buttonLeft / 2, MiddleY(b), Button1);
     },
     false},
    {"the letter a", [](BoxRun& b) { b.Key(XK_a); }, false},
};

TEST(MessageBoxControls, OkReturnEscapeSpaceAndTheCloseEndTheBoxAndNothingElseDoes) {
    PrivateXServer server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb is needed (scripts/deps.sh installs it)";
    for (const Control& control : CONTROLS) {
        SCOPED_TRACE(control.what);
        BoxRun run(server, "show");
        ASSERT_TRUE(run.Started());
        // Generous: a loaded machine can take long to start a program and show its window.
        ASSERT_TRUE(run.FindBox(60s)) << "no box shown\n" << ReadWholeFile(run.dir.File("err"));
        control.act(run);
        if (control.closes) {
            // The box answers at its next turn, a few hundredths of a second; the half minute is
            // for a loaded machine.
            EXPECT_TRUE(run.EndsWithin(30s)) << "the box stayed";
        } else {
            // The box has looked at what was sent and is still there (the run then ends it).
            EXPECT_TRUE(run.TurnsPass(4, 60s)) << "the box ended\n" << ReadWholeFile(run.dir.File("err"));
            EXPECT_FALSE(run.Ended()) << "the box ended";
            continue;
        }
        EXPECT_EQ(run.code, 0) << ReadWholeFile(run.dir.File("out"));
    }
}

// After a quit signal the box says its text on the standard error stream and never puts a
// window on the screen: the program goes on to its end at once.
TEST(MessageBoxControls, AfterAQuitSignalNoBoxIsShown) {
    PrivateXServer server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb is needed (scripts/deps.sh installs it)";
    BoxRun run(server, "quit");
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.EndsWithin(60s)) << "the program waited";
    EXPECT_EQ(run.code, 0) << ReadWholeFile(run.dir.File("out"));
    EXPECT_NE(ReadWholeFile(run.dir.File("err")).find(std::string(BOX_TITLE) + ": " + BOX_TEXT + "\n"),
              std::string::npos);
    XSync(run.x, False);
    EXPECT_FALSE(run.AnyWindowMade()) << "a window was made";
}

}  // namespace
