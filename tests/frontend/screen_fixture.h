// What the screen tests share: one visit of a screen (Setup, Run, Release) on the recording
// device with the clock stepped at every finished frame, a script that makes input as a
// player does (platform events the next message fetch hands to the hooks), and what each
// frame showed of the corner logo's fade.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "common/temp_dir.h"
#include "engine/font.h"
#include "menulib/menu_fixture.h"
#include "menulib/mouse_pointer.h"
#include "support/keyboard.h"
#include "support/mouse.h"

class MenuScreen;

struct Visit {
    int32_t code = 0;
    int frames = 0;
    int32_t elapsedMs = 0;
    // Per frame: the corner logo's alpha (fade B), -1 in a frame without it.
    std::vector<float> logoAlpha;
    // Per frame: the left edge of the first character box drawn (the typing cursor), -1
    // in a frame without one.
    std::vector<float> cursorX;
    // The first frame whose corner logo was fainter than in the frame before (the leaving
    // started in the frame before it), -1 when none.
    int FirstFadingFrame() const;
};

// The runtime folder's archives linked into a fresh folder that is the working folder, so
// that what the screens save (settings, records) never lands in the runtime folder.
struct ContentFolder {
    ContentFolder();
    TempDir dir;
    ScopedWorkingDir inside;
};

// The four record stores read from (and later saved into) `folder`, seeded as at start-up.
void UseRecordsIn(const TempDir& folder);

struct ScreenTest : testing::Test {
    static constexpr int FRAME_MS = 20;

    void SetUp() override;
    void TearDown() override;
    // Runs one visit; `script` runs at the end of every frame with the frame number (from 1).
    Visit RunScreen(MenuScreen& screen, std::function<void(int)> script = nullptr, int frameLimit = 12000);
    // Frames in `ms` at the test's frame time.
    static int Frames(int ms) { return ms / FRAME_MS; }

    // Input as a player makes it.
    static void MoveTo(int x, int y);
    static void Press(int x, int y);
    static void ReleaseButton(int x, int y);
    static void Click(int x, int y) { Press(x, y); }
    static void KeyDown(int sdlScancode);
    static void KeyUp(int sdlScancode);

    ContentFolder folder;
    FakeClock clock;
    CaptureDevice device;
    Mouse mouse;
    Keyboard keyboard;
    MousePointer pointer;
    std::unique_ptr<Font> fontA, fontB;
};
