// The game's start-up rows of the splash: a missing mask ends the start, and the splash's
// two seconds are a message-pumping wait on the platform clock.
#include <filesystem>

#include "common/fake_clock.h"
#include "common/game_folder.h"
#include "game/application.h"
#include "wobject/wobject_splash.h"
#include "wobject_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(StartupSplash, AMissingMaskEndsTheStartWithTheReinstallMessage) {
    for (const char* missing : {SPLASH_MASK_FILE, SPLASH_PICTURE_FILE}) {
        GameFolder game;
        game.AddDriver("plugin_recording");
        game.AddMenuFonts();
        fs::remove(game.dir.path() / missing);
        ProgramResult r = game.Run();
        EXPECT_EQ(r.exitCode, 1) << missing;
        EXPECT_NE(r.err.find("Error: Unable to access game data,\nplease reinstall.\n"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(game.dir.path() / "device.log")) << "no display was opened";
    }
}

TEST(StartupSplash, TheTwoSecondWaitPaintsTheSplashOnTheDrivenClock) {
    auto picture = SolidImage24(8, 6, {0, 0, 200});
    auto mask = GreyImage(8, 6, [](int, int) { return 255; });
    WObjectSplash splash(picture.get(), mask.get());
    ASSERT_TRUE(splash.IsOk());
    splash.Show();
    platform::Bitmap surface = platform::GetWindowSurface(splash.window);
    // Painting happens inside the wait, from the queue; clear what Show already drew.
    platform::DeviceContext dc = platform::GetWindowDC(splash.window);
    platform::FillRect(dc, 0, 0, 8, 6, 0);
    platform::ReleaseDC(splash.window, dc);
    platform::InvalidateWindow(splash.window);
    FakeClock clock;
    clock.SetAutoStepNs(50'000'000);  // every read of the clock moves it 50 ms
    WaitSeconds(2);
    platform::Colour c = platform::GetBitmapPixel(surface, 0, 0);
    EXPECT_GE(platform::RedOf(c), 199) << "the splash was painted during the wait";
    splash.Hide();
    EXPECT_FALSE(platform::IsWindowVisible(splash.window));
}

}  // namespace
