// The platform layer's pointer warp on a real X server: a cursor the game puts somewhere
// moves the real pointer, over a window of the game that has the input focus, to a window
// pixel that the game space maps back to the same point, at window sizes that are not
// multiples of 640 x 480 too; so a mouse look that recentres every frame does not creep.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "common/run_program.h"
#include "common/temp_dir.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "x_server.h"

namespace {

using namespace std::chrono_literals;

// Handles every waiting message, as a loop turn does.
void Pump() {
    for (int turn = 0; turn < 50; ++turn) {
        int handled = 0;
        for (platform::Message m; handled < 5 && platform::WaitingMessage(); ++handled) platform::GetMessage(&m);
        if (handled == 0) return;
    }
}

// Pumps until `done` or the time is up.
template <class Done> bool PumpUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Pump();
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Where the pointer is on the screen, as the X server says.
bool PointerAt(const XServer& server, int* x, int* y) {
    TempDir here;
    const ProgramResult r = RunProgram("/usr/bin/xdotool", {"getmouselocation", "--shell"}, here.path().string(),
                                       {"DISPLAY=" + server.display});
    return r.exitCode == 0 && std::sscanf(r.out.c_str(), "X=%d\nY=%d", x, y) == 2;
}

TEST(PointerWarp, APlacedCursorPutsThePointerOnAPixelThatMapsBackToIt) {
    XServer server(1024, 768);
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    OnXServer x11(server);
    ASSERT_TRUE(platform::HasDisplay()) << SDL_GetError();
    const struct { int w, h; } sizes[] = {{1000, 750}, {700, 500}, {640, 480}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h);
        SDL_Window* window = SDL_CreateWindow("warp", 0, 0, size.w, size.h, SDL_WINDOW_SHOWN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        // The window takes the input focus and the pointer.
        ASSERT_TRUE(PumpUntil([&] {
            SDL_SetWindowInputFocus(window);
            return SDL_GetKeyboardFocus() == window;
        })) << "no input focus";
        ASSERT_TRUE(PumpUntil([&] {
            SDL_WarpMouseInWindow(window, size.w / 2, size.h / 2);
            return SDL_GetMouseFocus() == window;
        })) << "no pointer";
        int left = 0, top = 0;
        SDL_GetWindowPosition(window, &left, &top);
        // The motion of the test's own moves of the pointer comes back before the game's.
        ASSERT_TRUE(PumpUntil([&] {
            int32_t cx = -1, cy = -1;
            platform::GetCursorPosition(&cx, &cy);
            return cx == 320 && cy == 240;
        }));
        for (int gx : {1, 2, 3, 5, 7, 11, 100, 319, 320, 501, 638, 639}) {
            const int gy = gx * 3 / 4;
            SCOPED_TRACE(::testing::Message() << "cursor at " << gx << ", " << gy);
            platform::SetCursorPosition(gx, gy);
            Pump();
            int px = -1, py = -1;
            ASSERT_TRUE(PointerAt(server, &px, &py));
            EXPECT_EQ(int64_t(px - left) * 640 / size.w, gx) << "pointer at " << px - left;
            EXPECT_EQ(int64_t(py - top) * 480 / size.h, gy) << "pointer at " << py - top;
            Pump();
            int32_t cx = -1, cy = -1;
            platform::GetCursorPosition(&cx, &cy);
            EXPECT_EQ(cx, gx) << "the warp's motion came back elsewhere";
            EXPECT_EQ(cy, gy);
        }
        SDL_DestroyWindow(window);
        Pump();
    }
}

}  // namespace
