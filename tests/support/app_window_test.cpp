/*
 * Tests the application window, its dither mode and palette, the utility windows and the message
 * pump through the platform layer's window calls. The system key test puts a watching procedure
 * before the window's own and feeds it both SDL key events and directly sent messages, then
 * compares everything that arrived with an exact list. The window and the message queue outlive a
 * single test, so tests that touch them empty the queue first and put back what they changed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "platform/window_input.h"
#include "support/app_window.h"
#include "support/message_pump.h"

namespace {

// Asking twice must give the same handle, and looking the window up by its class name must find it
// too.
TEST(AppWindow, MadeOnceAndNamedAfterTheProcess) {
    platform::Window first = GetAppWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetAppWindow(), first);
    EXPECT_EQ(platform::FindWindow(GetAppWindowClassName()), first);
    std::string name = GetAppWindowClassName();
    char suffix[32];
    // With process id 1234 the class name has to contain "A1234", so two running copies do not
    // share a name.
    std::snprintf(suffix, sizeof suffix, "A%d", int(getpid()));
    EXPECT_NE(name.find(suffix), std::string::npos);
    int x, y, w, h;
    platform::GetWindowRect(first, &x, &y, &w, &h);
    EXPECT_EQ(x, 3170);
    EXPECT_EQ(y, 3170);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 40);
}

TEST(AppWindow, DitherModeIsKeptByTheWindow) {
    SetDitherMode(1);
    EXPECT_EQ(GetDitherMode(), 1);
    EXPECT_EQ(GetDitherMode(), 1) << "asking never changes the mode";
    SetDitherMode(0);
    EXPECT_EQ(GetDitherMode(), 0);
}

using Seen = std::pair<uint32_t, uintptr_t>;  // message, wParam
// Kept at file level because a window procedure is a plain function and cannot carry state of its
// own.
std::vector<Seen> app_seen;
platform::WindowProc app_proc = nullptr;

// Notes what reaches the application window, then lets its own procedure answer.
intptr_t WatchingProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    app_seen.emplace_back(message, wParam);
    return app_proc(window, message, wParam, lParam);
}

// Builds the event by hand, since SDL fills in no modifiers for pushed events: alt says whether
// Alt counts as held at that moment. SDL_PushEvent returns 1 only when the event was queued, and a
// failed assertion here leaves just this helper, not the test.
void PushKey(SDL_Scancode scancode, bool down, bool alt) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// The default procedure turns Alt+F4 into a close and Alt, F10 or an Alt+character into the
// menu loop, each through WM_SYSCOMMAND sent or posted to the window: none of it may happen.
TEST(AppWindow, SystemKeysNeverReachTheDefaultProcedure) {
    using namespace platform;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    // Messages left by an earlier test would otherwise land in the recorded list.
    DiscardMessages();
    Window window = GetAppWindow();
    ASSERT_NE(window, nullptr);
    // The old procedure is kept so that the watcher can pass messages on and the end of the test
    // can put it back.
    app_proc = SetWindowProc(window, WatchingProc);
    ASSERT_NE(app_proc, nullptr);
    // A key the default procedure sees: no Alt or F10 of an earlier test is pending there.
    DefWindowProc(window, WM_KEYDOWN, VK_SPACE, 0);
    SetActiveWindow(window);
    // Cleared after the activation, so whatever that sent to the window is not counted.
    app_seen.clear();

    // As the player presses them: with no keyboard hook the keys come as messages.
    PushKey(SDL_SCANCODE_LALT, true, true);
    PushKey(SDL_SCANCODE_F4, true, true);
    PushKey(SDL_SCANCODE_F4, false, true);
    // Alt is no longer held once it is released, so this comes as WM_KEYUP and not WM_SYSKEYUP in
    // the expected list.
    PushKey(SDL_SCANCODE_LALT, false, false);
    // Alt tapped alone is a case of its own: it is the gesture that opens a window's menu.
    PushKey(SDL_SCANCODE_LALT, true, true);
    PushKey(SDL_SCANCODE_LALT, false, false);
    Message m;
    while (PeekMessage(&m)) DispatchMessage(m);
    std::vector<Seen> expected = {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_F4},   {WM_SYSKEYUP, VK_F4},
                                  {WM_KEYUP, VK_MENU},      {WM_SYSKEYDOWN, VK_MENU}, {WM_KEYUP, VK_MENU}};

    // The rest as the system would send them.
    const Seen sent[] = {{WM_SYSKEYDOWN, VK_F10},
                         {WM_SYSKEYUP, VK_F10},
                         {WM_SYSCHAR, 'f'},
                         {WM_SYSCOMMAND, SC_KEYMENU},
                         {WM_SYSCOMMAND, SC_CLOSE}};
    // Each message must be answered with 0 and add exactly one entry. A WM_SYSCOMMAND produced on
    // the way would show as an extra one.
    for (const Seen& s : sent) {
        EXPECT_EQ(SendMessage(window, s.first, s.second, intptr_t(KEYFLAG_ALT)), 0) << s.first;
        expected.push_back(s);
    }
    // Even when the default procedure has seen Alt go down, the window keeps its release.
    DefWindowProc(window, WM_SYSKEYDOWN, VK_MENU, intptr_t(KEYFLAG_ALT));
    EXPECT_EQ(SendMessage(window, WM_SYSKEYUP, VK_MENU, intptr_t(KEYFLAG_ALT | KEYFLAG_RELEASE)), 0);
    // Only the release is expected: the key press before it was given straight to the default
    // procedure and so went past the watcher.
    expected.push_back({WM_SYSKEYUP, VK_MENU});

    EXPECT_EQ(app_seen, expected) << "nothing but what was sent reaches the window";
    // A posted message would still be waiting in the queue and so be absent from the list above;
    // hence the separate look.
    EXPECT_FALSE(WaitingMessage()) << "no close was posted";
    EXPECT_TRUE(IsWindow(window));
    // Other tests get this same window, so its own procedure must be back before the test ends.
    if (IsWindow(window)) SetWindowProc(window, app_proc);
    // An ordinary key again, so that the Alt press given to the default procedure above is not
    // left pending for a later test.
    DefWindowProc(window, WM_KEYDOWN, VK_SPACE, 0);
}

// The palette is 256 entries of three bytes, red, green, blue. The first sixteen are greys in
// steps of 16, from 0 up to 240 for entry 15.
TEST(AppWindow, SharedPaletteLayout) {
    const uint8_t* pal = GetSharedPalette();
    ASSERT_NE(pal, nullptr);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(pal[i * 3 + c], i * 16);
    const int greys[] = {24, 40, 88, 104};
    // Entries 16 to 19 follow the grey ramp; only their red byte is compared.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pal[(16 + i) * 3], greys[i]);
    const uint8_t pure[][3] = {{255, 0, 0},   {0, 255, 0},   {255, 255, 0},  {0, 0, 255},
                               {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    // The pure colours take the last seven places, 249 to 255.
    for (int i = 0; i < 7; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(pal[(249 + i) * 3 + c], pure[i][c]);
    // Every colour of the 6 x 6 x 6 cube is somewhere in the palette.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                bool found = false;
                // Six levels 51 apart run from 0 to 255. The search goes over the whole palette
                // because the cube's colours have no fixed place here, and some may be met among
                // the pure ones.
                for (int i = 0; i < 256 && !found; ++i)
                    found = pal[i * 3] == r * 51 && pal[i * 3 + 1] == g * 51 && pal[i * 3 + 2] == b * 51;
                EXPECT_TRUE(found) << r << g << b;
            }
    uint8_t copy[768];
    // Inverting changes every byte, so black at entry 0 must read back as 255 once the copy is
    // set.
    for (int i = 0; i < 768; ++i) copy[i] = uint8_t(255 - pal[i]);
    SetSharedPalette(copy);
    EXPECT_EQ(GetSharedPalette()[0], 255);
    // Inverting the copy again restores the original values (255 - (255 - v) = v) without reading
    // the palette after it was changed.
    for (int i = 0; i < 768; ++i) copy[i] = uint8_t(255 - copy[i]);
    SetSharedPalette(copy);
    // Null must leave the restored palette's first byte at 0.
    SetSharedPalette(nullptr);
    EXPECT_EQ(GetSharedPalette()[0], 0);
}

TEST(AppWindow, UtilityWindowsAreListedAndDestroyed) {
    platform::Window second = CreateUtilityWindowPair();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(platform::IsWindowVisible(second));
    DestroyUtilityWindows();
    EXPECT_FALSE(platform::IsWindow(second)) << "the owned window goes with its owner";
}

int handled = 0;
intptr_t CountingProc(platform::Window, uint32_t message, uintptr_t, intptr_t) {
    // Counts only the test's own message, so those that come with creating or destroying the
    // window do not disturb the totals.
    if (message == platform::WM_USER + 1) ++handled;
    return 0;
}

TEST(MessagePump, HandlesAtMostTheLimit) {
    platform::DiscardMessages();
    ASSERT_TRUE(platform::RegisterWindowClass("PumpTestClass", CountingProc));
    platform::WindowDesc desc;
    desc.className = "PumpTestClass";
    platform::Window window = platform::CreateWindow(desc);
    ASSERT_NE(window, nullptr);
    handled = 0;
    for (int i = 0; i < 12; ++i) platform::PostMessage(window, platform::WM_USER + 1, 0, 0);
    // Twelve messages at a limit of five are handled as 5, 5, 2 and then 0: the result is the
    // number handled, and an empty queue returns at once.
    EXPECT_EQ(HandleWaitingMessages(5), 5);
    EXPECT_EQ(handled, 5);
    EXPECT_EQ(HandleWaitingMessages(5), 5);
    EXPECT_EQ(HandleWaitingMessages(5), 2);
    EXPECT_EQ(HandleWaitingMessages(5), 0);
    EXPECT_EQ(handled, 12);

    platform::PostMessage(window, platform::WM_USER + 1, 0, 0);
    platform::PostQuitMessage(0);
    platform::PostMessage(window, platform::WM_USER + 1, 0, 0);
    // The quit message turns the result into -1 instead of a count, yet the message before it was
    // still handled, which takes the total from 12 to 13.
    EXPECT_EQ(HandleWaitingMessages(5), -1);
    EXPECT_EQ(handled, 13);
    EXPECT_TRUE(platform::WaitingMessage()) << "what follows the quit message stays queued";
    // The message behind the quit is still queued and is dropped here, before its window and class
    // go.
    platform::DiscardMessages();
    platform::DestroyWindow(window);
    platform::UnregisterWindowClass("PumpTestClass");
}

}  // namespace
