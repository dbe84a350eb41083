// The two logo screens on the recording device with even frame times.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <vector>

#include "engine/object_set.h"
#include "frontend/game_state.h"
#include "menu_fixture.h"
#include "menulib/logo_screens.h"
#include "menulib/mouse_pointer.h"
#include "platform/messages.h"
#include "support/keyboard.h"
#include "support/mouse.h"
#include "tools/lib/model_3ds_writer.h"
#include "tools/lib/picture.h"
#include "tools/lib/picture_codecs.h"

// The codes the logo screens return are defined apart from the game states they stand for, so they
// are compared at compile time. Renumbering one side alone stops the build.
static_assert(BRENWICK_LOGO_NEXT == GAMESTATE_ORMWOOD_LOGO);
static_assert(ORMWOOD_LOGO_NEXT == GAMESTATE_MAINMENU);
static_assert(LOGO_SCREEN_FAILED == GAMESTATE_QUIT);

namespace {

// At 20 ms a frame, seven seconds take about 350 frames. One turn more or less moves the measured
// time by only 20 ms, well inside the 200 and 500 ms of room the tests leave.
constexpr int FRAME_MS = 20;

struct LogoRun {
    int32_t result = 0;
    std::vector<float> fades;  // the logo plate's alpha of every frame
    // Taken around the screen's Run alone, so whatever time Setup or Release takes is not in it.
    uint64_t elapsedMs = 0;
};

struct LogoScreens : testing::Test {
    void SetUp() override {
        // A quit message left behind by an earlier test would end a run early.
        platform::DiscardMessages();
        device.clock = &clock;
        device.frameMs = FRAME_MS;
    }
    void TearDown() override { platform::DiscardMessages(); }
    // Plays one screen from Setup to Release and collects the alpha of each finished frame. It
    // also accepts a BrenwickLogoScreen, which therefore has to stay derived from
    // OrmwoodLogoScreen.
    LogoRun Run(OrmwoodLogoScreen& screen, std::function<void(int)> extra = nullptr) {
        LogoRun run;
        // Restarting the count lets one test play two runs and have both number their frames from
        // 1.
        device.framesEnded = 0;
        device.onFrameEnd = [&](int frame) {
            // A failed ASSERT leaves only this callback. The screen's loop goes on, and that frame
            // has no entry in fades.
            ASSERT_FALSE(device.polygons.empty());
            // The plate is taken to be the last polygon of the frame. The list is emptied
            // afterwards so that back() can't return a polygon from an earlier frame.
            run.fades.push_back(device.polygons.back().vertices[1].alpha);
            device.polygons.clear();
            if (extra) extra(frame);
        };
        screen.Setup(&device);
        const int32_t start = NowMs();
        run.result = screen.Run(&device, nullptr, nullptr, nullptr);
        run.elapsedMs = uint64_t(NowMs() - start);
        screen.Release(&device);
        // The callback holds references to run and extra, which end with this call, so it must not
        // stay on the device.
        device.onFrameEnd = nullptr;
        return run;
    }

    InRunFolder folder;
    FakeClock clock;
    CaptureDevice device;
};

TEST_F(LogoScreens, BrenwickFadesOutAtSevenSecondsAndEndsInTheNextTurn) {
    BrenwickLogoScreen screen;
    MousePointer pointer;
    screen.pointer = &pointer;
    LogoRun run = Run(screen);
    EXPECT_EQ(run.result, 1002);
    // Keeps n - 3 below from wrapping around, as size_t has no negative values.
    ASSERT_GE(run.fades.size(), 3u);
    const size_t n = run.fades.size();
    EXPECT_EQ(run.fades[n - 1], 0);
    EXPECT_EQ(run.fades[n - 2], 0) << "the turn that reached 0, then one more";
    EXPECT_GT(run.fades[n - 3], 0);
    EXPECT_GE(run.elapsedMs, 7000u);
    EXPECT_LT(run.elapsedMs, 7500u) << "the limit is only a backstop";
    EXPECT_FLOAT_EQ(*std::max_element(run.fades.begin(), run.fades.end()), 1.0f);
    EXPECT_EQ(screen.model, nullptr) << "released";
    EXPECT_EQ(screen.chrome, nullptr);
}

TEST_F(LogoScreens, OrmwoodStartsDarkStepsToFullAndEndsAfterSevenAndAHalfSeconds) {
    OrmwoodLogoScreen screen;
    LogoRun run = Run(screen);
    EXPECT_EQ(run.result, 2000);
    ASSERT_GE(run.fades.size(), 3u);
    EXPECT_EQ(run.fades[0], 0) << "T starts at 65";
    // Becomes the index of the first frame at full alpha. Since the first frame is at 0, full - 1
    // is a valid index and names the last frame before the jump.
    size_t full = 0;
    while (full < run.fades.size() && run.fades[full] < 1) ++full;
    ASSERT_LT(full, run.fades.size());
    EXPECT_GE(run.fades[full - 1], 0.78f) << "0.8 then a step to 1";
    EXPECT_LT(run.fades[full - 1], 0.8f);
    const size_t n = run.fades.size();
    EXPECT_EQ(run.fades[n - 1], 0);
    EXPECT_GT(run.fades[n - 3], 0);
    EXPECT_GE(run.elapsedMs, 7500u);
    EXPECT_LT(run.elapsedMs, 7700u);
}

TEST_F(LogoScreens, KeysAndClicksDoNotShortenThem) {
    BrenwickLogoScreen screen;
    // The same screen object is played twice, so this also needs Setup to work again after
    // Release. The clock moves only with the frames, so the two frame counts can be compared
    // exactly.
    const size_t plain = Run(screen).fades.size();
    Keyboard keyboard;
    Mouse mouse;
    LogoRun run = Run(screen, [](int frame) {
        // Input arrives at frames 5, 55, 105 and so on, which is once a second at 20 ms a frame.
        if (frame % 50 != 5) return;
        PushKey(SDL_SCANCODE_ESCAPE, true);
        PushKey(SDL_SCANCODE_ESCAPE, false);
        PushKey(SDL_SCANCODE_RETURN, true);
        PushButton(true, 300, 200);
        PushButton(false, 300, 200);
    });
    EXPECT_EQ(run.result, 1002);
    EXPECT_EQ(run.fades.size(), plain);
}

TEST_F(LogoScreens, AQuitMessageEndsThemAtOnceWithTheirCodes) {
    BrenwickLogoScreen brenwick;
    OrmwoodLogoScreen ormwood;
    // The message is posted at the end of frame 10, and the loop must notice it before it draws
    // frame 11, hence exactly ten fades.
    auto quitAtTen = [](int frame) {
        if (frame == 10) platform::PostQuitMessage(0);
    };
    LogoRun a = Run(brenwick, quitAtTen);
    EXPECT_EQ(a.result, 1002);
    EXPECT_EQ(a.fades.size(), 10u);
    // Reaching ten frames here also shows that the first screen's quit message did not carry over.
    LogoRun b = Run(ormwood, quitAtTen);
    EXPECT_EQ(b.result, 2000);
    EXPECT_EQ(b.fades.size(), 10u);
    EXPECT_FALSE(platform::WaitingMessage()) << "the quit message was consumed";
}

TEST_F(LogoScreens, WithoutADeviceOrAModelRunRefuses) {
    BrenwickLogoScreen never;
    EXPECT_EQ(never.Run(&device, nullptr, nullptr, nullptr), -1) << "no Setup, no model";
    OrmwoodLogoScreen screen;
    screen.Setup(&device);
    EXPECT_EQ(screen.Run(nullptr, nullptr, nullptr, nullptr), -1);
    screen.Release(&device);
    // Covers both refusals above: neither may get as far as finishing a frame.
    EXPECT_EQ(device.framesEnded, 0);
}

TEST(LogoModels, AModelWithoutAMeshIsRefusedWithoutTouchingIt) {
    TempDir dir;
    // An ordinary folder with the archive's name serves here, so the screen finds the loose files
    // under its usual path.
    std::filesystem::create_directories(dir.path() / "menufx.dat/brenlogo");
    Model3ds model;
    // A light alone makes a file that loads without error yet holds no mesh, which separates this
    // case from a missing or broken model.
    Model3ds::Light light;
    light.name = "lamp";
    model.lights.push_back(light);
    ASSERT_TRUE(WriteModel3ds(model, dir.File("menufx.dat/brenlogo/brenwick.3ds")));
    WriteWholeFile(dir.File("menufx.dat/brenlogo/chrome.jpg"),
                   content::EncodeJpeg(content::Picture(16, 16, {200, 200, 200, 255})));
    // Declared after dir, so it is destroyed first and the working folder is left before the
    // temporary one goes.
    ScopedWorkingDir in(dir.path());
    CaptureDevice device;
    BrenwickLogoScreen screen;
    testing::internal::CaptureStdout();
    screen.Setup(&device);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "no carmesh\n");
    // The model stays loaded with no error. Only logo is null, and Run must refuse on that
    // account.
    ASSERT_NE(screen.model, nullptr);
    EXPECT_EQ(screen.model->loadError, 0u);
    EXPECT_EQ(screen.logo, nullptr);
    EXPECT_EQ(screen.Run(&device, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(device.framesEnded, 0);
    screen.Release(&device);
    EXPECT_EQ(screen.model, nullptr);
}

}  // namespace
