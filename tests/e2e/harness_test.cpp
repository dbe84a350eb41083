// The harness the game runs go through: the private X server, X input in game space, window
// grabs, and the frame properties a match is checked by.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/run_program.h"
#include "e2e/game_run.h"

// Last, with the names that meet the test framework's own taken away again.
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status

namespace {

using namespace std::chrono_literals;

TEST(Harness, ClicksAndKeysInGameSpaceReachTheWindowWhereThePlayerWouldPress) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    XWatch watch(server);
    ASSERT_TRUE(watch.Connected());
    // Half the game's size, off the corner: a game-space point lands scaled and shifted.
    unsigned long probe = watch.MakeProbeWindow(50, 40, 320, 240);
    ASSERT_TRUE(watch.WaitFor([&] { return watch.MappedStack().size() == 1; }, 5s));
    XDriver input(server);
    ASSERT_TRUE(input.Click(watch, probe, 320, 240));
    ASSERT_TRUE(input.Keys(probe, {"Escape"}));
    ASSERT_TRUE(watch.WaitFor(
        [&] {
            for (const auto& e : watch.probeEvents)
                if (e.type == 2) return true;
            return false;
        },
        5s));
    bool pressed = false;
    for (const auto& e : watch.probeEvents) {
        if (e.type == 4) {
            EXPECT_EQ(e.x, 160);
            EXPECT_EQ(e.y, 120);
            EXPECT_EQ(e.detail, 1u);
            pressed = true;
        }
        if (e.type == 2) {
            EXPECT_EQ(e.detail, watch.KeyCodeOf("Escape"));
        }
    }
    EXPECT_TRUE(pressed) << "the click reached the window";
}

// A key held while xdotool is kept from its release (as on a loaded machine) is one press:
// the private server does not repeat it, so a typed name gets each letter once.
TEST(Harness, AKeyHeldPastTheRepeatDelayIsPressedOnce) {
    XServer server;
    ASSERT_TRUE(server.Running());
    XWatch watch(server);
    unsigned long probe = watch.MakeProbeWindow(0, 0, 64, 48);
    ASSERT_TRUE(watch.WaitFor([&] { return watch.MappedStack().size() == 1; }, 5s));
    XDriver input(server);
    ASSERT_TRUE(input.XDoTool({"windowfocus", std::to_string(probe), "keydown", "e", "sleep", "1.5", "keyup", "e"}));
    const unsigned int e = watch.KeyCodeOf("e");
    auto presses = [&] {
        int n = 0;
        for (const auto& event : watch.probeEvents)
            if (event.type == 2 && event.detail == e) ++n;
        return n;
    };
    // xdotool has let the key go when it returns; what the server sent by then is read.
    ASSERT_TRUE(watch.WaitFor([&] { return presses() > 0; }, 5s));
    watch.WaitFor([] { return false; }, 300ms);
    EXPECT_EQ(presses(), 1) << "presses of a key held for 1.5 s";
}

TEST(Harness, AGrabGivesTheWindowsPixelsAsBlueGreenRed) {
    XServer server;
    ASSERT_TRUE(server.Running());
    XWatch watch(server);
    unsigned long probe = watch.MakeProbeWindow(10, 20, 64, 48);
    ASSERT_TRUE(watch.WaitFor([&] { return watch.MappedStack().size() == 1; }, 5s));
    XDriver input(server);
    Frame frame;
    ASSERT_TRUE(input.Grab(probe, &frame));
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    // The probe's background is red 0x33, green 0x66, blue 0xCC.
    EXPECT_EQ(frame.At(0, 0)[0], 0xCC);
    EXPECT_EQ(frame.At(0, 0)[1], 0x66);
    EXPECT_EQ(frame.At(63, 47)[2], 0x33);
}

TEST(Harness, AWindowDumpThatIsNotWholeIsRefused) {
    XServer server;
    ASSERT_TRUE(server.Running());
    XWatch watch(server);
    unsigned long probe = watch.MakeProbeWindow(0, 0, 16, 16);
    ASSERT_TRUE(watch.WaitFor([&] { return watch.MappedStack().size() == 1; }, 5s));
    TempDir here;
    ProgramResult r = RunProgram("/usr/bin/xwd", {"-silent", "-id", std::to_string(probe), "-out", here.File("w")},
                                 here.path().string(), {"DISPLAY=" + server.Display()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string whole = ReadWholeFile(here.File("w"));
    Frame frame;
    ASSERT_TRUE(ReadXwd(whole, &frame));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", whole.substr(0, 100)},
        {"last row cut", whole.substr(0, whole.size() - 1)},
        {"other version", whole.substr(0, 7) + char(6) + whole.substr(8)},
    };
    for (const Case& c : cases) EXPECT_FALSE(ReadXwd(c.bytes, &frame)) << c.what;
}

// Another client of the server that draws on a window, as a game's frames do.
class Painter {
public:
    Painter(const XServer& server, unsigned long window)
        : display(XOpenDisplay(server.Display().c_str())), window(window) {}
    ~Painter() {
        Stop();
        if (display) XCloseDisplay(display);
    }
    bool Connected() const { return display != nullptr; }
    void Fill() {
        XFillRectangle(display, window, DefaultGC(display, DefaultScreen(display)), 0, 0, 8, 8);
        XSync(display, False);
    }
    // One drawing every 20 ms on a thread of its own until Stop.
    void Start() {
        going = true;
        thread = std::thread([this] {
            while (going) {
                Fill();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    void Stop() {
        going = false;
        if (thread.joinable()) thread.join();
    }
    // A window over the whole of the other one.
    void Cover(int x, int y, int width, int height) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        Window cover = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), 0,
                                     CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        XMapRaised(display, cover);
        XSync(display, False);
    }

private:
    Display* display;
    unsigned long window;
    std::thread thread;
    std::atomic<bool> going{false};
};

TEST(Harness, EachDrawingAfterTheLastCountedIsAFrameAndNoneIsWaitedForUnderACoveringWindow) {
    XServer server;
    ASSERT_TRUE(server.Running());
    XWatch watch(server);
    unsigned long probe = watch.MakeProbeWindow(20, 20, 64, 48);
    ASSERT_TRUE(watch.WaitFor([&] { return watch.MappedStack().size() == 1; }, 5s));
    Painter painter(server, probe);
    ASSERT_TRUE(painter.Connected());
    EXPECT_FALSE(watch.WaitForFrames(probe, 1, 300ms)) << "nothing drawn";
    // Each drawing after the last one counted is a frame.
    painter.Start();
    EXPECT_TRUE(watch.WaitForFrames(probe, 5, 20s));
    EXPECT_TRUE(watch.WaitForFrames(probe, 5, 20s)) << "counted again from the second call";
    // Under a window that covers it, its drawing is not reported: no wait.
    painter.Cover(10, 10, 100, 100);
    ASSERT_TRUE(watch.WaitFor([&] { return watch.MappedStack().size() == 2; }, 5s));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(watch.WaitForFrames(probe, 1, 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    painter.Stop();
}

Frame Filled(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
    Frame f;
    f.width = w;
    f.height = h;
    for (int i = 0; i < w * h; ++i) f.bgr.insert(f.bgr.end(), {b, g, r});
    return f;
}

void Paint(Frame& f, int x0, int y0, int x1, int y1, uint8_t v) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = f.bgr.data() + (size_t(y) * f.width + x) * 3;
            p[0] = p[1] = p[2] = v;
        }
}

TEST(MatchFrameProperties, DrawnShareCountsWhatDiffersFromTheCommonestColour) {
    Frame f = Filled(40, 40, 10, 20, 30);
    EXPECT_EQ(DrawnShare(f), 0.0);
    Paint(f, 0, 0, 40, 10, 200);
    EXPECT_DOUBLE_EQ(DrawnShare(f), 0.25);
    Paint(f, 0, 0, 40, 30, 200);
    EXPECT_DOUBLE_EQ(DrawnShare(f), 0.25) << "the clear colour is now the drawn one's complement";
}

TEST(MatchFrameProperties, SomethingDrawnAtLooksOnlyAtTheBoxAroundThePoint) {
    Frame f = Filled(64, 48, 0, 0, 0);
    EXPECT_FALSE(SomethingDrawnAt(f, 32, 24, 4));
    Paint(f, 31, 23, 33, 25, 255);
    EXPECT_TRUE(SomethingDrawnAt(f, 32, 24, 4));
    EXPECT_FALSE(SomethingDrawnAt(f, 10, 10, 4));
    EXPECT_FALSE(SomethingDrawnAt(f, 2, 2, 4)) << "a box over the edge is nothing drawn";
}

}  // namespace
