/*
 * Runs a menu screen without a player: test scripts push input events, and a hook at the end of
 * each frame records what was drawn. SetUp loads the record stores from a temporary folder and
 * connects the device, clock and pointer before a visit can run. RunScreen then takes the screen
 * through Setup, Run and Release and returns the gathered Visit. The stores, the random seed and
 * the message queue outlive a test, so they are set or emptied around each one.
 */
#include "screen_fixture.h"

#include <SDL.h>

#include <filesystem>

#include "engine/timer.h"
#include "frontend/record_seeding.h"
#include "frontend/record_store.h"
#include "menulib/menu_fonts.h"
#include "menulib/menu_screen.h"
#include "platform/messages.h"

namespace {

std::filesystem::path LinkedContent(const TempDir& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(TAVRINEL_RUN_DIR))
        if (entry.path().extension() == ".dat")
            std::filesystem::create_symlink(entry.path(), dir.path() / entry.path().filename());
    return dir.path();
}

}  // namespace

// The folder member is declared before the working-directory one, so it exists when the links are
// made and is destroyed after it.
ContentFolder::ContentFolder() : inside(LinkedContent(dir)) {}

void UseRecordsIn(const TempDir& folder) {
    GetPlayerStore().Load(folder.File("player.rec").c_str());
    GetWeaponStore().Load(folder.File("weapon.rec").c_str());
    GetArenaStore().Load(folder.File("arena.rec").c_str());
    GetKeyboardStore().Load(folder.File("keyboard.rec").c_str());
    SeedDefaultRecords();
}

int Visit::FirstFadingFrame() const {
    // Frames count from 1 and the vector from 0: alphas 1, 1, 0.8 give index 2, frame 3. A frame
    // without the logo holds -1 and never counts as fainter.
    for (size_t i = 1; i < logoAlpha.size(); ++i)
        if (logoAlpha[i] >= 0 && logoAlpha[i] < logoAlpha[i - 1]) return int(i) + 1;
    return -1;
}

void ScreenTest::SetUp() {
    platform::DiscardMessages();
    random_seed = 1234;
    UseRecordsIn(folder.dir);
    device.clock = &clock;
    device.frameMs = FRAME_MS;
    pointer.mouse = &mouse;
    fontA.reset(MakeMenuFont(2));
    fontB.reset(MakeMenuFont(1));
    ASSERT_TRUE(fontA && fontB);
    // No button and no key down from an earlier test, the pointer out of every hit area.
    ReleaseButton(320, 470);
    // The release is only queued until this fetch delivers it.
    FetchInput();
    for (int code = 0; code < 128; ++code) ASSERT_EQ(keyboard.keys[code], 0) << code;
    AlignClock(clock);
}

void ScreenTest::TearDown() {
    ReleaseButton(320, 470);
    FetchInput();
    platform::DiscardMessages();
}

Visit ScreenTest::RunScreen(MenuScreen& screen, std::function<void(int)> script, int frameLimit) {
    Visit visit;
    screen.pointer = &pointer;
    // Each visit starts with the button up and the pointer out of every hit area.
    ReleaseButton(320, 470);
    FetchInput();
    device.framesEnded = 0;
    device.onFrameEnd = [&](int frame) {
        float alpha = -1;
        // The logo is recognised by its corners: a quad starting at (512, 352) and reaching x 640.
        for (const DrawnPolygon& p : device.polygons)
            if (p.vertices.size() == 4 && p.vertices[0].position.x == 512 && p.vertices[0].position.y == 352 &&
                p.vertices[2].position.x == 640)
                alpha = p.vertices[1].alpha;
        visit.logoAlpha.push_back(alpha);
        float cursor = -1;
        for (const DrawnPolygon& p : device.polygons)
            if (p.material == &font_box_material && !p.vertices.empty() && cursor < 0)
                cursor = p.vertices[0].position.x;
        visit.cursorX.push_back(cursor);
        // Drops the polygons already examined, so the next frame is judged by its own.
        device.Forget();
        if (script) script(frame);
        if (frame == frameLimit) {
            ADD_FAILURE() << "the screen did not end within " << frameLimit << " frames";
            // The failure alone does not stop the loop inside Run; the quit message lets it end.
            platform::PostQuitMessage(0);
        }
    };
    screen.Setup(&device);
    const int32_t start = NowMs();
    visit.code = screen.Run(&device, fontA.get(), fontB.get(), &keyboard);
    visit.elapsedMs = NowMs() - start;
    screen.Release(&device);
    visit.frames = device.framesEnded;
    // The hook refers to locals of this call, so it must not outlive it.
    device.onFrameEnd = nullptr;
    return visit;
}

void ScreenTest::MoveTo(int x, int y) { PushMotion(x, y); }
// Leaves the button down; a script that needs it up calls ReleaseButton.
void ScreenTest::Press(int x, int y) {
    PushMotion(x, y);
    PushButton(true, x, y);
}
void ScreenTest::ReleaseButton(int x, int y) { PushButton(false, x, y); }
void ScreenTest::KeyDown(int sdlScancode) { PushKey(sdlScancode, true); }
void ScreenTest::KeyUp(int sdlScancode) { PushKey(sdlScancode, false); }
