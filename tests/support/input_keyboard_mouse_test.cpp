// Keyboard and Mouse fed by SDL events that the message calls fetch.
#include <gtest/gtest.h>

#include <SDL.h>

#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/scan_code.h"
#include "platform/messages.h"
#include "support/keyboard.h"
#include "support/mouse.h"

namespace {

// Fills in only the scan code and the modifiers; the key symbol stays zero, so the characters the
// tests expect have to come from those two. A failed assertion leaves just this helper, and the
// test goes on. SDL_PushEvent returns 1 when the event was queued and 0 when a filter dropped it.
void PushKey(SDL_Scancode scancode, bool down, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// Gives the absolute position only; the relative motion fields stay zero.
void PushMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// A button event carries its own position, and the mouse test relies on it to move the cursor
// without a motion event.
void PushButton(uint8_t button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// Input is swallowed by the hooks: fetching finds no message.
void Fetch() { EXPECT_FALSE(platform::WaitingMessage()); }

// Global because the callback is a plain function pointer with no room for a context. Each pair is
// the scan word and the character, in the order of the calls.
std::vector<std::pair<uint16_t, uint16_t>> seen_keys;
void RecordKey(uint16_t scanWord, uint16_t character) { seen_keys.emplace_back(scanWord, character); }

// Holds the button codes in the order they were reported.
std::vector<uint32_t> seen_buttons;
void RecordButton(uint32_t code) { seen_buttons.push_back(code); }

class InputObjects : public testing::Test {
protected:
    // The event queue and the recordings outlive a single test, so both are emptied here;
    // otherwise leftovers would be counted in the next one.
    void SetUp() override {
        platform::DiscardMessages();
        seen_keys.clear();
        seen_buttons.clear();
    }
};

TEST_F(InputObjects, KeysOfTheGameSetAndClearTheirEntries) {
    Keyboard keyboard;
    ASSERT_TRUE(keyboard.IsOk()) << keyboard.GetErrorString();
    struct Case {
        SDL_Scancode key;
        uint8_t scan;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, SCAN_ESCAPE},
        {SDL_SCANCODE_SPACE, SCAN_SPACE},
        {SDL_SCANCODE_F5, SCAN_F5},
        {SDL_SCANCODE_F12, SCAN_F12},
        {SDL_SCANCODE_TAB, SCAN_TAB},
        {SDL_SCANCODE_UP, SCAN_UP},
        {SDL_SCANCODE_DOWN, SCAN_DOWN},
        {SDL_SCANCODE_LEFT, SCAN_LEFT},
        {SDL_SCANCODE_RIGHT, SCAN_RIGHT},
        {SDL_SCANCODE_W, SCAN_W},
        {SDL_SCANCODE_A, SCAN_A},
        {SDL_SCANCODE_S, SCAN_S},
        {SDL_SCANCODE_D, SCAN_D},
        {SDL_SCANCODE_LSHIFT, SCAN_LEFT_SHIFT},
        {SDL_SCANCODE_RSHIFT, SCAN_RIGHT_SHIFT},
        {SDL_SCANCODE_RETURN, SCAN_RETURN},
    };
    // Press and release are fetched separately, because a release that arrives together with its
    // press is held back for a later fetch and the entry would still read 1.
    for (const Case& c : cases) {
        // Adds the key's name to a failure message, since the loop runs the same checks for each
        // key.
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        PushKey(c.key, true);
        Fetch();
        EXPECT_EQ(keyboard.keys[c.scan], 1);
        PushKey(c.key, false);
        Fetch();
        EXPECT_EQ(keyboard.keys[c.scan], 0);
    }
}

// The table has one entry per scan code without the extended flag, and it does not count how many
// keys are held. Releasing the left Ctrl, which was never pressed here, therefore clears what the
// right Ctrl had set.
TEST_F(InputObjects, AnExtendedKeySharesItsTwinsEntry) {
    Keyboard keyboard;
    PushKey(SDL_SCANCODE_RCTRL, true);
    Fetch();
    EXPECT_EQ(keyboard.keys[SCAN_LEFT_CONTROL], 1);
    PushKey(SDL_SCANCODE_LCTRL, false);
    Fetch();
    EXPECT_EQ(keyboard.keys[SCAN_LEFT_CONTROL], 0);
    // The keypad's 8 and the up arrow are one entry too.
    PushKey(SDL_SCANCODE_KP_8, true);
    Fetch();
    EXPECT_EQ(keyboard.keys[SCAN_UP], 1);
    PushKey(SDL_SCANCODE_UP, false);
    Fetch();
    EXPECT_EQ(keyboard.keys[SCAN_UP], 0);
}

// Nine events are queued at once and must reach the callback in that order, so the indices below
// are positions in the list of pushes: 1 and 2 are the shifted A, 4 the plain one, 5 the right
// Ctrl, 6 the digit and 8 is F12.
TEST_F(InputObjects, TheCallbackGetsTheScanWordAndTheCharacter) {
    Keyboard keyboard;
    keyboard.SetKeyCallback(RecordKey);
    EXPECT_EQ(Keyboard::GetKeyCallback(), &RecordKey);
    PushKey(SDL_SCANCODE_LSHIFT, true);
    PushKey(SDL_SCANCODE_A, true, KMOD_LSHIFT);
    PushKey(SDL_SCANCODE_A, false, KMOD_LSHIFT);
    PushKey(SDL_SCANCODE_LSHIFT, false);
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_RCTRL, true);
    PushKey(SDL_SCANCODE_1, true);  // Ctrl+1 makes no character
    PushKey(SDL_SCANCODE_RCTRL, false);
    PushKey(SDL_SCANCODE_F12, true);
    // A release of a key no frame has seen down waits, with what follows it, for a frame.
    for (int frame = 0; frame < 3; ++frame) Fetch();
    // Stops the test if a call is missing, as the lines below index up to 8.
    ASSERT_EQ(seen_keys.size(), 9u);
    EXPECT_EQ(seen_keys[1].first & 0xFF, SCAN_A);
    EXPECT_EQ(seen_keys[1].second, 'A');
    EXPECT_EQ(seen_keys[2].first & 0xFF, SCAN_A | 0x80) << "bit 7 marks the release";
    // The release is marked twice, in bit 7 of the scan code and in the top bit of the word.
    EXPECT_EQ(seen_keys[2].first & 0x8000, 0x8000);
    // The release still reports the capital because its event carries the shift modifier.
    EXPECT_EQ(seen_keys[2].second, 'A');
    EXPECT_EQ(seen_keys[4].second, 'a');
    EXPECT_EQ(seen_keys[5].first, SCAN_EXTENDED | SCAN_RIGHT_CONTROL) << "right Ctrl carries the extended flag";
    EXPECT_EQ(seen_keys[6].second, 0);
    EXPECT_EQ(seen_keys[8].first & 0xFF, SCAN_F12);
    EXPECT_EQ(seen_keys[8].second, 0);
    // The callback is set for the class and not for one object, so it would outlast this keyboard
    // and record keys in later tests.
    Keyboard::SetKeyCallback(nullptr);
}

TEST_F(InputObjects, ASecondKeyboardSharesTheHook) {
    auto first = std::make_unique<Keyboard>();
    first->SetKeyCallback(RecordKey);
    PushKey(SDL_SCANCODE_A, true);
    Fetch();
    ASSERT_EQ(first->keys[SCAN_A], 1);
    // Drops the record of the A key, so the count below covers the space bar alone.
    seen_keys.clear();
    {
        Keyboard second;
        // Sharing, not starting afresh: the held key and the callback stay.
        EXPECT_EQ(second.keys[SCAN_A], 1);
        EXPECT_EQ(Keyboard::GetKeyCallback(), &RecordKey);
        EXPECT_TRUE(second.IsOk());
        // Both objects point to the same table, which is why the key held before the second one
        // existed shows up in it.
        EXPECT_EQ(second.keys, first->keys);
        PushKey(SDL_SCANCODE_SPACE, true);
        Fetch();
        EXPECT_EQ(second.keys[SCAN_SPACE], 1);
        EXPECT_EQ(seen_keys.size(), 1u) << "one hook: the key is handled once";
    }
    Keyboard::SetKeyCallback(nullptr);
    // The second keyboard is gone by now. These releases must still clear the table, so destroying
    // one object may not take away the hook the other one needs.
    PushKey(SDL_SCANCODE_A, false);
    PushKey(SDL_SCANCODE_SPACE, false);
    Fetch();
    EXPECT_EQ(first->keys[SCAN_SPACE], 0) << "the first keyboard still works";
    // Taken before the object is destroyed, because the table is read afterwards to see that
    // nothing writes to it any more.
    uint8_t* table = first->keys;
    first.reset();
    // Without a keyboard the hook is gone: the table stays as it was.
    PushKey(SDL_SCANCODE_ESCAPE, true);
    Fetch();
    EXPECT_EQ(table[SCAN_ESCAPE], 0);
}

// A hook in front of the keyboard's that hands it a negative code: the keyboard only passes
// it on, the table and the callback stay as they are.
platform::Hook front_hook = nullptr;
// Runs ahead of the keyboard's hook and replaces whatever code it gets with -1, leaving the two
// parameters as they were.
intptr_t NegativeCodeHook(int32_t, uintptr_t wParam, intptr_t lParam) {
    return platform::CallNextHook(front_hook, -1, wParam, lParam);
}

TEST_F(InputObjects, NegativeHookCodesArePassedOn) {
    Keyboard keyboard;
    keyboard.SetKeyCallback(RecordKey);
    // Installed after the keyboard so that it is called first. The handle has to be stored before
    // the next fetch, since the hook function itself uses it to reach the next hook.
    front_hook = platform::SetInputHook(platform::HOOK_KEYBOARD, NegativeCodeHook);
    ASSERT_NE(front_hook, nullptr);
    PushKey(SDL_SCANCODE_SPACE, true);
    Fetch();
    EXPECT_EQ(keyboard.keys[SCAN_SPACE], 0);
    EXPECT_TRUE(seen_keys.empty());
    // With the front hook removed, the release below reaches the keyboard in the normal way and
    // space is not left held down for later tests.
    platform::RemoveInputHook(front_hook);
    front_hook = nullptr;
    PushKey(SDL_SCANCODE_SPACE, false);
    Fetch();
    Keyboard::SetKeyCallback(nullptr);
}

TEST_F(InputObjects, ErrorTexts) {
    Keyboard keyboard;
    Mouse mouse;
    EXPECT_STREQ(keyboard.GetErrorString(), "No errors have occured.");
    EXPECT_STREQ(mouse.GetErrorString(), "No errors have occured.");
    // The text is chosen from the error code at the time of the call, so setting the field is
    // enough to get the other message.
    keyboard.errorCode = KEYBOARD_INIT_FAILED;
    mouse.errorCode = MOUSE_INIT_FAILED;
    EXPECT_STREQ(keyboard.GetErrorString(), "Unable to initialize keyboard object.");
    EXPECT_STREQ(mouse.GetErrorString(), "Unable to initialize mouse handler.");
}

TEST_F(InputObjects, TheMouseFollowsMovesAndButtons) {
    Mouse mouse;
    ASSERT_TRUE(mouse.IsOk());
    mouse.SetMouseButtonCallback(RecordButton);
    PushMotion(123, 234);
    Fetch();
    EXPECT_EQ(mouse.GetMouseX(), 123);
    EXPECT_EQ(mouse.GetMouseY(), 234);

    PushButton(SDL_BUTTON_LEFT, true, 10, 20);
    PushButton(SDL_BUTTON_RIGHT, true, 10, 20);
    Fetch();
    EXPECT_EQ(mouse.GetMouseButtons(), MOUSE_LEFT | MOUSE_RIGHT);
    // No motion event was sent for this position; it came with the button events.
    EXPECT_EQ(mouse.GetMouseX(), 10);
    // The left and right buttons were seen down in an earlier fetch, so their releases count at
    // once. The middle button's release has to wait, or its press would never show in the button
    // state.
    PushButton(SDL_BUTTON_MIDDLE, true, 10, 20);
    PushButton(SDL_BUTTON_LEFT, false, 10, 20);
    PushButton(SDL_BUTTON_RIGHT, false, 10, 20);
    PushButton(SDL_BUTTON_MIDDLE, false, 10, 20);
    Fetch();
    EXPECT_EQ(mouse.GetMouseButtons(), uint32_t(MOUSE_MIDDLE)) << "down and up in one fetch: down for a frame";
    Fetch();
    EXPECT_EQ(mouse.GetMouseButtons(), 0u);
    // Bit 7 marks a press and the low bits name the button: 1 left, 2 right, 4 middle. Each change
    // is reported once and in order, including the middle button's short click.
    EXPECT_EQ(seen_buttons, (std::vector<uint32_t>{0x81, 0x82, 0x84, 0x01, 0x02, 0x04}));
    mouse.SetMouseButtonCallback(nullptr);
}

TEST_F(InputObjects, ACursorMoveTakesEffectAtTheNextFetch) {
    Mouse mouse;
    PushMotion(5, 5);
    Fetch();
    // The new position is only requested here. Code that sets the position and reads it back
    // without a fetch still gets the old one.
    mouse.SetMousePosition(320, 240);
    EXPECT_EQ(mouse.GetMouseX(), 5) << "not before the thread fetches";
    Fetch();
    EXPECT_EQ(mouse.GetMouseX(), 320);
    EXPECT_EQ(mouse.GetMouseY(), 240);
}

TEST_F(InputObjects, ClippingConfinesTheCursor) {
    Mouse mouse;
    PushMotion(50, 50);
    Fetch();
    // The left and top edges belong to the area, the right and bottom edges do not: 200 and 150
    // allow at most 199 and 149.
    mouse.ClipMouse(100, 100, 200, 150);
    Fetch();
    EXPECT_EQ(mouse.GetMouseX(), 100) << "a cursor outside is brought in";
    EXPECT_EQ(mouse.GetMouseY(), 100);
    PushMotion(600, 400);
    Fetch();
    EXPECT_EQ(mouse.GetMouseX(), 199);
    EXPECT_EQ(mouse.GetMouseY(), 149);
    // The clip belongs to the platform layer and is lifted there. The same motion that was held at
    // 199 then reaches 600, and later tests are not confined.
    platform::ReleaseCursorClip();
    PushMotion(600, 400);
    Fetch();
    EXPECT_EQ(mouse.GetMouseX(), 600);
}

}  // namespace
