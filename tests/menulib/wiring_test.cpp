// The pointer and the logo screens as start-up and the state loop use them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/game_folder.h"
#include "frontend/game_state.h"
#include "game/state_loop.h"
#include "menulib/menu_screen.h"
#include "menu_fixture.h"
#include "menulib/mouse_pointer.h"
#include "platform/messages.h"

namespace {

// Run ignores the device, fonts and keyboard and just returns the state fixed at construction, so
// a screen of this kind adds nothing to the device log itself.
class ScriptedScreen : public MenuScreen {
public:
    explicit ScriptedScreen(int32_t next) : next(next) {}
    int32_t Run(RenderDevice*, Font*, Font*, Keyboard*) override { return next; }
    int32_t next;
};

// Counts over the half-open range from..to, so the entry at `to` belongs to the next range; both
// must lie within the log, with from no greater than to.
size_t Count(const std::vector<std::string>& log, const std::string& entry, size_t from, size_t to) {
    return size_t(std::count(log.begin() + long(from), log.begin() + long(to), entry));
}

TEST(PointerInTheStateLoop, IsUploadedAgainAfterEveryScreen) {
    platform::DiscardMessages();
    InRunFolder run;
    CaptureDevice device;
    MousePointer pointer;
    ASSERT_EQ(pointer.status, 0);
    Font font1, font2;
    // Each screen's result names the next state, so the loop goes from the intro to both logos and
    // then quits.
    ScriptedScreen intro(GAMESTATE_BRENWICK_LOGO), brenwick(GAMESTATE_ORMWOOD_LOGO), ormwood(GAMESTATE_QUIT);
    FrontEnd fe;
    fe.device = &device;
    fe.font1 = &font1;
    fe.font2 = &font2;
    fe.pointer = &pointer;
    fe.screens.intro = &intro;
    fe.screens.brenwickLogo = &brenwick;
    fe.screens.ormwoodLogo = &ormwood;
    EXPECT_EQ(RunStateLoop(fe), LOOP_END_LATCH);
    std::vector<size_t> drops;
    for (size_t i = 0; i < device.log.size(); ++i)
        if (device.log[i] == "ReleaseAll") drops.push_back(i);
    ASSERT_EQ(drops.size(), 3u) << "intro, then both logo screens";
    // The log's end closes the last range: three drops become four bounds, so the uploads after
    // the third screen are counted too.
    drops.push_back(device.log.size());
    for (size_t k = 0; k + 1 < drops.size(); ++k)
        EXPECT_EQ(Count(device.log, "CreateTexture", drops[k], drops[k + 1]), 32u) << "after screen " << k;
}

TEST(PointerAtStartUp, AMissingFrameEndsTheProgramSilently) {
    GameFolder game;
    game.AddDriver("plugin_recording");
    game.AddMenuFonts();
    // Index 31 is the last of the 32 frames, so the 31 before it are still there to load.
    std::filesystem::remove(game.dir.File(pointer_frame_names[31]));
    ProgramResult r = game.Run();
    EXPECT_EQ(r.exitCode, 1) << "a failed start-up must not look like success";
    EXPECT_EQ(r.err.find("Error:"), std::string::npos) << r.err;
    std::string log = game.DeviceLog();
    // "Close" and its newline are six characters, so closing the device must be the last thing
    // logged.
    EXPECT_EQ(log.substr(log.size() - 6), "Close\n") << log;
}

TEST(PointerAtStartUp, IsUploadedAfterTheFontsAndReleasedBeforeTheDeviceCloses) {
    GameFolder game;
    game.AddDriver("plugin_recording");
    game.AddMenuFonts();
    ProgramResult r = game.Run();
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    std::string log = game.DeviceLog();
    // Up to the first screen's end (the intro, which finds no backgrounds here).
    const size_t firstScreenEnd = log.find("ReleaseAll\n");
    // Without this entry the loop below would count over the whole log.
    ASSERT_NE(firstScreenEnd, std::string::npos) << log;
    size_t creates = 0;
    // When no entry is left, find gives npos, the largest size_t, which also ends the loop.
    for (size_t at = log.find("CreateTexture\n"); at < firstScreenEnd; at = log.find("CreateTexture\n", at + 1))
        ++creates;
    EXPECT_EQ(creates, 2u + 32u + 1u) << "two fonts and 32 pointer frames, then the intro's environment picture";
    std::string releases;
    for (int i = 0; i < 32; ++i) releases += "ReleaseTexture\n";
    // The 32 releases must run unbroken right up to Close; any other call among them breaks the
    // match.
    EXPECT_NE(log.find(releases + "Close\n"), std::string::npos) << log;
}

}  // namespace
