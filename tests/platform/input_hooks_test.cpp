// The hook chains, the key tables and the cursor of the platform layer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "platform/input.h"
#include "platform/scan_code.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace {

struct Seen {
    int32_t code;
    uintptr_t wParam;
    intptr_t lParam;
    platform::MouseHookData point;
};

std::vector<Seen> first_seen, second_seen;
platform::Hook first_hook = nullptr, second_hook = nullptr;
bool second_passes_on = false;

intptr_t FirstHook(int32_t code, uintptr_t wParam, intptr_t lParam) {
    first_seen.push_back({code, wParam, lParam, {}});
    return 1;
}

intptr_t SecondHook(int32_t code, uintptr_t wParam, intptr_t lParam) {
    second_seen.push_back({code, wParam, lParam, {}});
    return second_passes_on ? platform::CallNextHook(second_hook, code, wParam, lParam) : 1;
}

std::vector<Seen> mouse_seen;
intptr_t MouseHook(int32_t code, uintptr_t message, intptr_t lParam) {
    mouse_seen.push_back({code, message, lParam, *reinterpret_cast<const platform::MouseHookData*>(lParam)});
    return 1;
}

void PushKey(SDL_Scancode scancode, bool down, bool repeat = false, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

class InputHooks : public testing::Test {
protected:
    void SetUp() override {
        first_seen.clear();
        second_seen.clear();
        mouse_seen.clear();
        second_passes_on = false;
        platform::DiscardMessages();
    }
    void TearDown() override {
        platform::RemoveInputHook(first_hook);
        platform::RemoveInputHook(second_hook);
        first_hook = second_hook = nullptr;
        // Releases held back for a frame reach no hook of the next test.
        for (int i = 0; i < 3; ++i) platform::WaitingMessage();
    }
};

// The names are the keyboard's own numbers: records and settings files store them.
static_assert(SCAN_ESCAPE == 0x01 && SCAN_SPACE == 0x39 && SCAN_F12 == 0x58 && SCAN_LEFT_SHIFT == 0x2A);
static_assert(SCAN_UP == 0x48 && SCAN_LEFT == 0x4B && SCAN_RIGHT == 0x4D && SCAN_DOWN == 0x50 &&
              SCAN_EXTENDED == 0x100);

TEST(KeyTable, TheGamesKeysHaveTheirSetOneCodes) {
    struct Case {
        SDL_Scancode key;
        uint16_t code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, SCAN_ESCAPE},
        {SDL_SCANCODE_SPACE, SCAN_SPACE},
        {SDL_SCANCODE_F5, SCAN_F5},
        {SDL_SCANCODE_F12, SCAN_F12},
        {SDL_SCANCODE_TAB, SCAN_TAB},
        {SDL_SCANCODE_A, SCAN_A},
        {SDL_SCANCODE_Z, SCAN_Z},
        {SDL_SCANCODE_0, SCAN_0},
        {SDL_SCANCODE_LSHIFT, SCAN_LEFT_SHIFT},
        {SDL_SCANCODE_RSHIFT, SCAN_RIGHT_SHIFT},
        {SDL_SCANCODE_LCTRL, SCAN_LEFT_CONTROL},
        {SDL_SCANCODE_RCTRL, SCAN_EXTENDED | SCAN_RIGHT_CONTROL},
        {SDL_SCANCODE_UP, SCAN_EXTENDED | SCAN_UP},
        {SDL_SCANCODE_KP_8, SCAN_KEYPAD_8},
        {SDL_SCANCODE_LEFT, SCAN_EXTENDED | SCAN_LEFT},
        {SDL_SCANCODE_RIGHT, SCAN_EXTENDED | SCAN_RIGHT},
        {SDL_SCANCODE_DOWN, SCAN_EXTENDED | SCAN_DOWN},
        {SDL_SCANCODE_KP_ENTER, SCAN_EXTENDED | SCAN_KEYPAD_ENTER},
        {SDL_SCANCODE_RETURN, SCAN_RETURN},
        {SDL_SCANCODE_UNKNOWN, 0},
        {SDL_NUM_SCANCODES, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ScanCodeForSdlScancode(c.key), c.code) << int(c.key);
    // Every code fits the 7-bit table with at most the extended flag beside it.
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s)
        EXPECT_EQ(platform::ScanCodeForSdlScancode(s) & ~(SCAN_EXTENDED | 0x7F), 0) << s;
}

TEST(KeyTable, TranslationFollowsTheUsLayout) {
    using namespace platform;
    struct Case {
        uint8_t vk;
        bool shift, caps, ctrl;
        uint16_t character;  // 0: none
    } cases[] = {
        {'A', false, false, false, 'a'},
        {'A', true, false, false, 'A'},
        {'A', false, true, false, 'A'},
        {'A', true, true, false, 'a'},
        {'A', false, false, true, 0x01},
        {'1', false, false, false, '1'},
        {'1', true, false, false, '!'},
        {'0', true, false, false, ')'},
        {VK_OEM_MINUS, true, false, false, '_'},
        {VK_OEM_2, false, false, false, '/'},
        {VK_SPACE, false, false, false, ' '},
        {VK_RETURN, false, false, false, '\r'},
        {VK_BACK, false, false, false, 0x08},
        {VK_ESCAPE, false, false, false, 0x1B},
        {VK_NUMPAD0 + 7, false, false, false, '7'},
        {VK_F1, false, false, false, 0},
        {VK_SHIFT, true, false, false, 0},
    };
    for (const Case& c : cases) {
        uint8_t state[256] = {};
        if (c.shift) state[VK_SHIFT] = 0x80;
        if (c.caps) state[VK_CAPITAL] = 0x01;
        if (c.ctrl) state[VK_CONTROL] = 0x80;
        uint16_t chars[2] = {};
        int32_t n = TranslateKey(c.vk, 0, state, chars);
        EXPECT_EQ(n, c.character ? 1 : 0) << int(c.vk);
        if (n) {
            EXPECT_EQ(chars[0], c.character) << int(c.vk);
        }
    }
}

TEST_F(InputHooks, NewestHookFirstAndPassingOn) {
    first_hook = platform::SetInputHook(platform::HOOK_KEYBOARD, FirstHook);
    second_hook = platform::SetInputHook(platform::HOOK_KEYBOARD, SecondHook);
    ASSERT_TRUE(first_hook && second_hook);
    EXPECT_EQ(platform::SetInputHook(platform::HOOK_KEYBOARD, nullptr), nullptr);
    EXPECT_EQ(platform::SetInputHook(99, FirstHook), nullptr);

    PushKey(SDL_SCANCODE_F12, true);
    EXPECT_FALSE(platform::WaitingMessage()) << "input never counts as a waiting message";
    EXPECT_EQ(second_seen.size(), 1u);
    EXPECT_TRUE(first_seen.empty()) << "the newest hook swallowed it";

    second_passes_on = true;
    PushKey(SDL_SCANCODE_F12, false);
    EXPECT_FALSE(platform::WaitingMessage());
    ASSERT_EQ(first_seen.size(), 1u);
    EXPECT_EQ(first_seen[0].lParam, second_seen[1].lParam);

    EXPECT_TRUE(platform::RemoveInputHook(second_hook));
    EXPECT_FALSE(platform::RemoveInputHook(second_hook));
    second_hook = nullptr;
    PushKey(SDL_SCANCODE_F12, true);
    platform::WaitingMessage();
    EXPECT_EQ(first_seen.size(), 2u);
}

// The CBT chain sees each key after the keyboard chain, with its own code and the same
// virtual key and flags, whatever the keyboard hooks did with it.
std::vector<Seen> cbt_seen;
intptr_t CbtHook(int32_t code, uintptr_t wParam, intptr_t lParam) {
    cbt_seen.push_back({code, wParam, lParam, {}});
    return 0;
}

TEST_F(InputHooks, TheCbtChainSeesEveryKey) {
    cbt_seen.clear();
    first_hook = platform::SetInputHook(platform::HOOK_KEYBOARD, FirstHook);  // swallows
    platform::Hook cbt = platform::SetInputHook(platform::HOOK_CBT, CbtHook);
    ASSERT_NE(cbt, nullptr);
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_A, false);
    platform::WaitingMessage();
    platform::WaitingMessage();  // the release waits for a frame
    ASSERT_EQ(first_seen.size(), 2u);
    ASSERT_EQ(cbt_seen.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(first_seen[i].code, platform::HC_ACTION);
        EXPECT_EQ(cbt_seen[i].code, platform::HCBT_KEYSKIPPED);
        EXPECT_EQ(cbt_seen[i].wParam, first_seen[i].wParam);
        EXPECT_EQ(cbt_seen[i].lParam, first_seen[i].lParam);
    }
    EXPECT_TRUE(platform::RemoveInputHook(cbt));
}

// The window system's quit event becomes the quit message, taken by whichever loop fetches.
TEST_F(InputHooks, SdlQuitBecomesTheQuitMessage) {
    // A hook brings up the event queue, as the keyboard object does in the game.
    first_hook = platform::SetInputHook(platform::HOOK_KEYBOARD, FirstHook);
    ASSERT_NE(first_hook, nullptr);
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    ASSERT_TRUE(platform::WaitingMessage());
    platform::Message m{};
    EXPECT_EQ(platform::GetMessage(&m), 0) << "the quit message ends a loop";
    EXPECT_EQ(m.id, platform::WM_QUIT);
    EXPECT_FALSE(platform::WaitingMessage()) << "consumed";
}

TEST_F(InputHooks, KeystrokeFlags) {
    first_hook = platform::SetInputHook(platform::HOOK_KEYBOARD, FirstHook);
    PushKey(SDL_SCANCODE_RCTRL, true);
    PushKey(SDL_SCANCODE_RCTRL, true, true);
    PushKey(SDL_SCANCODE_RCTRL, false);
    PushKey(SDL_SCANCODE_X, true, false, KMOD_LALT);
    PushKey(SDL_SCANCODE_UNKNOWN, true);  // no PC key: nobody hears of it
    platform::WaitingMessage();
    platform::WaitingMessage();  // the release, and what follows it, wait for a frame
    ASSERT_EQ(first_seen.size(), 4u);
    uint32_t press = uint32_t(first_seen[0].lParam);
    EXPECT_EQ(first_seen[0].wParam, platform::VK_CONTROL);
    EXPECT_EQ(press, 0x011D0001u);
    EXPECT_EQ(uint32_t(first_seen[1].lParam), press | platform::KEYFLAG_PREVIOUS);
    EXPECT_EQ(uint32_t(first_seen[2].lParam), press | platform::KEYFLAG_PREVIOUS | platform::KEYFLAG_RELEASE);
    EXPECT_EQ(first_seen[3].wParam, uintptr_t('X'));
    EXPECT_EQ(uint32_t(first_seen[3].lParam), 0x202D0001u) << "Alt held sets the context flag";
}

TEST_F(InputHooks, MousePositionsAreInGameSpace) {
    first_hook = platform::SetInputHook(platform::HOOK_MOUSE, MouseHook);
    ASSERT_TRUE(platform::HasDisplay());
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1280, 960, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.x = 640;
    e.motion.y = 900;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(window);
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 5000;  // off the picture: held at its edge
    e.button.y = -3;
    SDL_PushEvent(&e);
    platform::WaitingMessage();
    SDL_DestroyWindow(window);
    ASSERT_EQ(mouse_seen.size(), 2u);
    EXPECT_EQ(mouse_seen[0].wParam, platform::WM_MOUSEMOVE);
    EXPECT_EQ(mouse_seen[0].point.x, 320);
    EXPECT_EQ(mouse_seen[0].point.y, 450);
    EXPECT_EQ(mouse_seen[1].wParam, platform::WM_RBUTTONDOWN);
    EXPECT_EQ(mouse_seen[1].point.x, 639);
    EXPECT_EQ(mouse_seen[1].point.y, 0);
}

TEST_F(InputHooks, ACursorMoveIsSeenAtTheNextFetch) {
    first_hook = platform::SetInputHook(platform::HOOK_MOUSE, MouseHook);
    platform::SetCursorPosition(100, 200);
    int32_t x = -1, y = -1;
    EXPECT_TRUE(mouse_seen.empty());
    platform::WaitingMessage();
    ASSERT_EQ(mouse_seen.size(), 1u);
    EXPECT_EQ(mouse_seen[0].wParam, platform::WM_MOUSEMOVE);
    EXPECT_EQ(mouse_seen[0].point.x, 100);
    EXPECT_EQ(mouse_seen[0].point.y, 200);
    platform::GetCursorPosition(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    platform::WaitingMessage();
    EXPECT_EQ(mouse_seen.size(), 1u) << "a move is applied once";
}

// What a keyboard and a mouse hook keep: keys down by scan code, buttons down by message.
uint8_t keys_down[128];
uint32_t buttons_down = 0;
std::vector<uint32_t> keys_heard;  // the keystroke flags, in order
intptr_t TableKeyHook(int32_t, uintptr_t, intptr_t lParam) {
    const uint32_t flags = uint32_t(lParam);
    keys_down[(flags >> 16) & 0x7F] = (flags & platform::KEYFLAG_RELEASE) ? 0 : 1;
    keys_heard.push_back(flags);
    return 1;
}
intptr_t TableMouseHook(int32_t, uintptr_t message, intptr_t) {
    if (message == platform::WM_LBUTTONDOWN) buttons_down |= 1;
    if (message == platform::WM_LBUTTONUP) buttons_down &= ~1u;
    return 1;
}

void PushLeftButton(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// A loop's turns up to its next frame, as the game's loops make them: a turn handles the
// waiting messages and begins again, and a turn that finds none runs the frame, which reads
// the tables. With `message`, one waits.
struct FrameSeen {
    bool key, button;
};
FrameSeen Frame(bool message) {
    if (message) platform::PostMessage(nullptr, platform::WM_USER, 0, 0);
    for (;;) {
        int handled = 0;
        for (platform::Message m; handled < 5 && platform::WaitingMessage(); ++handled) platform::GetMessage(&m);
        if (handled == 0) break;
    }
    return {keys_down[SCAN_A] != 0, (buttons_down & 1) != 0};
}

// A key or button that goes down and up between two frames is down for the next frame and
// up for the one after (two taps: down for two frames); one held across frames goes up as
// soon as it is let go. The hooks hear every press and release, in order.
TEST_F(InputHooks, APressBetweenTwoFramesIsDownForTheNextFrame) {
    first_hook = platform::SetInputHook(platform::HOOK_KEYBOARD, TableKeyHook);
    second_hook = platform::SetInputHook(platform::HOOK_MOUSE, TableMouseHook);
    ASSERT_TRUE(first_hook && second_hook);
    struct Case {
        const char* what;
        bool message;  // one waits beside them
        int taps;      // presses, each let go at once, between two frames
    } cases[] = {
        {"a tap", false, 1},
        {"a tap and a message", true, 1},
        {"two taps", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys_heard.clear();
        for (int i = 0; i < c.taps; ++i) {
            PushKey(SDL_SCANCODE_A, true);
            PushLeftButton(true);
            PushKey(SDL_SCANCODE_A, false);
            PushLeftButton(false);
        }
        for (int tap = 0; tap < c.taps; ++tap) {
            const FrameSeen seen = Frame(c.message);
            EXPECT_TRUE(seen.key) << "the key is down for a frame for tap " << tap;
            EXPECT_TRUE(seen.button) << "the button is down for a frame for tap " << tap;
        }
        const FrameSeen seen = Frame(c.message);
        EXPECT_FALSE(seen.key) << "and up for the next";
        EXPECT_FALSE(seen.button);
        ASSERT_EQ(keys_heard.size(), size_t(2 * c.taps));
        for (size_t i = 0; i < keys_heard.size(); ++i)
            EXPECT_EQ((keys_heard[i] & platform::KEYFLAG_RELEASE) != 0, i % 2 == 1) << i;
    }

    // Held across a frame, the key and the button go up for the frame after the release.
    PushKey(SDL_SCANCODE_A, true);
    PushLeftButton(true);
    const FrameSeen held = Frame(false);
    EXPECT_TRUE(held.key);
    EXPECT_TRUE(held.button);
    PushKey(SDL_SCANCODE_A, false);
    PushLeftButton(false);
    const FrameSeen after = Frame(false);
    EXPECT_FALSE(after.key);
    EXPECT_FALSE(after.button);
}

// A cursor the game put somewhere while its window has no input focus (the pointer is not
// moved then) stays there through the frame after the one that sees the move, as a mouse
// look puts it back every frame: meanwhile the pointer's motion over the window is its own
// and moves neither the cursor nor the view. After that the cursor follows the pointer.
TEST_F(InputHooks, APlacedCursorOverAnUnfocusedWindowStaysForTheNextFrame) {
    first_hook = platform::SetInputHook(platform::HOOK_MOUSE, TableMouseHook);
    ASSERT_TRUE(platform::HasDisplay());
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_NE(SDL_GetKeyboardFocus(), window) << "the window has no input focus";
    auto motion = [window](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window);
        e.motion.x = x;
        e.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    motion(10, 10);
    Frame(false);
    int32_t x = -1, y = -1;
    platform::GetCursorPosition(&x, &y);
    ASSERT_EQ(x, 10) << "the pointer is known over the window";
    platform::SetCursorPosition(100, 200);  // in a frame, as a mouse look recentres
    Frame(false);                           // the frame that sees the move
    motion(300, 300);
    Frame(false);
    platform::GetCursorPosition(&x, &y);
    EXPECT_EQ(x, 100) << "the pointer's motion moved the cursor the game put";
    EXPECT_EQ(y, 200);
    motion(311, 305);
    Frame(false);
    platform::GetCursorPosition(&x, &y);
    EXPECT_EQ(x, 311) << "two frames on, the cursor follows the pointer";
    EXPECT_EQ(y, 305);
    SDL_DestroyWindow(window);
}

}  // namespace
