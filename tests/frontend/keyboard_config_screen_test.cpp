// The key-binding screen: each row takes a fresh key press, in rising scan-code order.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "frontend/builtin_tables.h"
#include "frontend/game_state.h"
#include "frontend/keyboard_config_screen.h"
#include "frontend/record_store.h"
#include "frontend/screen_run.h"
#include "platform/scan_code.h"
#include "screen_fixture.h"

namespace {

using KeyBindings = ScreenTest;

// Ties the code the test sends through SDL to the scan code the game is expected to store for it.
struct Key {
    SDL_Scancode sdl;
    uint8_t scan;
};
// One key per row, in the order they are pressed. All differ, because a key already taken by an
// earlier row is ignored and would leave the screen waiting.
const Key LETTERS[KEY_ACTION_COUNT] = {
    {SDL_SCANCODE_A, SCAN_A}, {SDL_SCANCODE_B, SCAN_B}, {SDL_SCANCODE_C, SCAN_C}, {SDL_SCANCODE_D, SCAN_D},
    {SDL_SCANCODE_E, SCAN_E}, {SDL_SCANCODE_F, SCAN_F}, {SDL_SCANCODE_G, SCAN_G}, {SDL_SCANCODE_H, SCAN_H},
    {SDL_SCANCODE_I, SCAN_I}, {SDL_SCANCODE_J, SCAN_J}, {SDL_SCANCODE_K, SCAN_K}, {SDL_SCANCODE_L, SCAN_L},
    {SDL_SCANCODE_M, SCAN_M}, {SDL_SCANCODE_N, SCAN_N},
};

// Goes from the screen's row to its action and from there to the stored key, so the tests can
// count rows as displayed without relying on the order of the store.
uint8_t Bound(int row) { return GetKeyboardStore().Get(binding_descriptions[row].action); }

// Presses of keys, each one held for two frames, from frame `first` on, four frames apart.
struct Presses {
    std::vector<std::vector<SDL_Scancode>> keys;  // one entry per press, keys pressed together
    int first = 100;
    // Press 0 goes down at frame 100 and up at 102, press 1 goes down at 104. The two frames
    // between them leave every key up, so each press counts as a fresh one.
    void Step(int frame) const {
        for (size_t i = 0; i < keys.size(); ++i) {
            const int at = first + 4 * int(i);
            for (SDL_Scancode k : keys[i]) {
                if (frame == at) ScreenTest::KeyDown(k);
                if (frame == at + 2) ScreenTest::KeyUp(k);
            }
        }
    }
    // The frame in which the last press goes down, not the one that releases it: for fourteen
    // presses 100 + 4 * 13 = 152.
    int LastFrame() const { return first + 4 * int(keys.size() - 1); }
};

TEST_F(KeyBindings, FourteenKeysAreStoredAndTheScreenLeaves2000MsLater) {
    KeyboardConfigScreen screen;
    Presses presses;
    for (const Key& k : LETTERS) presses.keys.push_back({k.sdl});
    Visit visit = RunScreen(screen, [&](int frame) { presses.Step(frame); });
    EXPECT_EQ(visit.code, GAMESTATE_CONFIG);
    for (int row = 0; row < KEY_ACTION_COUNT; ++row) EXPECT_EQ(Bound(row), LETTERS[row].scan) << row;
    // The key sent in frame 152 is counted as taken in 153, hence the added 1. The wait runs from
    // there to the first frame that fades.
    const int32_t wait = (visit.FirstFadingFrame() - (presses.LastFrame() + 1)) * FRAME_MS;
    EXPECT_GT(wait, 2000);
    EXPECT_LE(wait, 2000 + 4 * FRAME_MS);
}

TEST_F(KeyBindings, ATakenKeyAHeldKeyAndTwoKeysTogether) {
    KeyboardConfigScreen screen;
    // Read before the run, because the screen writes its new bindings into the same store.
    const uint8_t before = Bound(3);
    Visit visit = RunScreen(screen, [&](int frame) {
        // Row 0: W. Row 1: W again is ignored, then E.
        if (frame == 100) KeyDown(SDL_SCANCODE_W);
        if (frame == 102) KeyUp(SDL_SCANCODE_W);
        // W now belongs to row 0, so this press must not fill row 1. If it did, E would land in
        // row 2 and all later rows would shift.
        if (frame == 104) KeyDown(SDL_SCANCODE_W);
        if (frame == 106) KeyUp(SDL_SCANCODE_W);
        if (frame == 108) KeyDown(SDL_SCANCODE_E);
        if (frame == 110) KeyUp(SDL_SCANCODE_E);
        // Row 2: R held for ten frames fills only this row.
        if (frame == 112) KeyDown(SDL_SCANCODE_R);
        if (frame == 122) KeyUp(SDL_SCANCODE_R);
        // Row 3: A and Q in one frame: Q (0x10) is below A (0x1E). A stays down after Q is
        // let go and is still not taken; pressed anew it fills row 4.
        if (frame == 126) {
            KeyDown(SDL_SCANCODE_A);
            KeyDown(SDL_SCANCODE_Q);
        }
        if (frame == 128) KeyUp(SDL_SCANCODE_Q);
        if (frame == 132) KeyUp(SDL_SCANCODE_A);
        if (frame == 134) KeyDown(SDL_SCANCODE_A);
        if (frame == 136) KeyUp(SDL_SCANCODE_A);
        if (frame == 140) Press(585, 40);
    });
    EXPECT_EQ(visit.code, GAMESTATE_CONFIG);
    EXPECT_EQ(Bound(0), SCAN_W);
    EXPECT_EQ(Bound(1), SCAN_E);
    EXPECT_EQ(Bound(2), SCAN_R);
    EXPECT_EQ(Bound(3), SCAN_Q);
    EXPECT_EQ(Bound(4), SCAN_A);
    EXPECT_NE(before, SCAN_R) << "the fixture's row 3 must differ from R";
}

TEST_F(KeyBindings, EscapeIsBoundLikeAnyKeyAndBackKeepsThePartialBindings) {
    KeyboardConfigScreen screen;
    std::vector<uint8_t> old;
    // The old bindings are saved first, to compare the rows that the visit does not reach.
    for (int row = 0; row < KEY_ACTION_COUNT; ++row) old.push_back(Bound(row));
    Presses presses;
    presses.keys = {{SDL_SCANCODE_ESCAPE}, {SDL_SCANCODE_J}, {SDL_SCANCODE_K}, {SDL_SCANCODE_L}, {SDL_SCANCODE_M}};
    Visit visit = RunScreen(screen, [&](int frame) {
        presses.Step(frame);
        // The fifth press goes down at 116 and up at 118, so Back is clicked at 122 with no key
        // held.
        if (frame == presses.LastFrame() + 6) Press(585, 40);
    });
    EXPECT_EQ(visit.code, GAMESTATE_CONFIG);
    const uint8_t taken[5] = {SCAN_ESCAPE, SCAN_J, SCAN_K, SCAN_L, SCAN_M};
    for (int row = 0; row < 5; ++row) EXPECT_EQ(Bound(row), taken[row]) << row;
    // Leaving early neither clears nor resets the remaining rows; they keep the keys they had.
    for (int row = 5; row < KEY_ACTION_COUNT; ++row) EXPECT_EQ(Bound(row), old[size_t(row)]) << row;
}

TEST_F(KeyBindings, AMouseMoveAfterTheLastKeyWaitsTheFull120Seconds) {
    KeyboardConfigScreen screen;
    Presses presses;
    for (const Key& k : LETTERS) presses.keys.push_back({k.sdl});
    // One second after the last key falls inside the 2000 ms the screen would otherwise wait
    // before leaving.
    const int moveAt = presses.LastFrame() + Frames(1000);
    Visit visit = RunScreen(screen, [&](int frame) {
        presses.Step(frame);
        if (frame == moveAt) MoveTo(30, 450);
    });
    EXPECT_EQ(visit.code, GAMESTATE_CONFIG);
    // Measured from the mouse move and not from the last key, since the move is what starts the
    // long wait.
    const int32_t wait = (visit.FirstFadingFrame() - moveAt) * FRAME_MS;
    EXPECT_GT(wait, SCREEN_IDLE_MS);
    EXPECT_LE(wait, SCREEN_IDLE_MS + 6 * FRAME_MS);
}

}  // namespace
