// One frame of each research and statistics screen, driven through its own loop on the real
// plug-in headless, against the expected frames in golden/.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "driver/driver_fixture.h"
#include "engine/font.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "frontend/arena_info_screen.h"
#include "frontend/character_browser_screen.h"
#include "frontend/record_store.h"
#include "frontend/review_players_screen.h"
#include "frontend/sound_bank.h"
#include "frontend/statistics_screen.h"
#include "frontend/tactical_research_screen.h"
#include "frontend/top_competitors_screen.h"
#include "frontend/top_weapons_screen.h"
#include "frontend/weapon_info_screen.h"
#include "menulib/icon_3d.h"
#include "menulib/menu_fonts.h"
#include "menulib/mouse_pointer.h"
#include "common/stepped_device.h"
#include "page_probe.h"
#include "platform/messages.h"
#include "screen_fixture.h"
#include "support/keyboard.h"
#include "support/mouse.h"

namespace {

// The clock moves by this fixed step per frame, so the shot shows the same moment of every
// animation however fast the machine draws.
constexpr int FRAME_MS = 50;
constexpr int SHOT_AT = 120;  // 6 s in: every letter has landed

class InformationFrames : public DriverTest {
protected:
    void SetUp() override {
        // Shoot ends its screen with a posted quit. One still waiting from an earlier test would
        // end the next screen before its shot.
        platform::DiscardMessages();
        device = DriverDevice();
        ASSERT_NE(device, nullptr) << "the plug-in does not load from " << TAVRINEL_RUN_DIR;
        ASSERT_EQ(device->Open(640, 480), 1) << "no GL display (SDL_VIDEODRIVER=offscreen with Mesa is expected)";
        // The seeded counters are random: the same ones in every run.
        random_seed = 99;
        // Comes after the seed is set, because the counters of the records made here are drawn
        // from it.
        UseRecordsIn(folder.dir);
        PlayerRecord human{};
        SetRecordText(human.nickname, "Walker");
        SetRecordText(human.fullName, "Wally Walker");
        SetRecordText(human.motto, "One step at a time");
        human.human = 1;
        human.model = 2;
        human.games = 4;
        human.scoredFor = 9;
        // Storing at the index Count() adds the player behind the records already there and
        // replaces none of them.
        GetPlayerStore().Set(GetPlayerStore().Count(), human);
        // Starts with the button up and the pointer at a known place near the lower edge;
        // FetchInput then takes this in before a screen runs.
        PushButton(false, 320, 470);
        FetchInput();
        DrainTextEffectPool(clock);
    }
    void TearDown() override {
        FreeWeaponVoices();
        FreeArenaVoices();
    }
    // Runs the screen until the shot, compares it and ends the screen with a quit. The icons
    // show at the light of the menu the screen is reached from.
    void Shoot(MenuScreen& screen, const char* golden, float iconLight) {
        // Wraps the real device: drawing goes to the plug-in, while time comes from the fake clock
        // and the end of each frame can be hooked.
        SteppedDevice stepped(device);
        stepped.clock = &clock;
        stepped.frameMs = FRAME_MS;
        std::unique_ptr<Font> fontA(MakeMenuFont(2)), fontB(MakeMenuFont(1));
        ASSERT_TRUE(fontA && fontB);
        ASSERT_TRUE(fontA->atlas->Upload(&stepped));
        ASSERT_TRUE(fontB->atlas->Upload(&stepped));
        MousePointer pointer;
        ASSERT_EQ(pointer.status, 0);
        pointer.mouse = &mouse;
        pointer.Upload(&stepped);
        screen.pointer = &pointer;
        // Stays in place if the screen ends before the shot, so a run without a picture fails the
        // final check.
        std::string result = "no frame";
        stepped.onFrameEnd = [&](int frame) {
            if (frame != SHOT_AT) return;
            // The working folder is changed only while the picture is compared and goes back when
            // the callback returns, before the screen draws on.
            ScopedWorkingDir out(TAVRINEL_TEST_BIN_DIR);
            result = CompareWithGolden(golden, Grab());
            platform::PostQuitMessage(0);
        };
        SetIconLight(iconLight);
        // Seeded a second time, so that what the screen draws at random does not depend on how
        // many numbers SetUp used.
        random_seed = 4242;
        AlignClock(clock);
        screen.Setup(&stepped);
        screen.Run(&stepped, fontA.get(), fontB.get(), &keyboard);
        screen.Release(&stepped);
        // The callback refers to local variables and would compare again if the frame count came
        // round, so it is removed as soon as the screen is done.
        stepped.onFrameEnd = nullptr;
        pointer.Release(&stepped);
        // The comparison returns an empty text for a match; otherwise the text says what went
        // wrong and appears in the failure.
        EXPECT_EQ(result, "");
    }
    ContentFolder folder;
    FakeClock clock;
    Mouse mouse;
    Keyboard keyboard;
};

TEST_F(InformationFrames, TacticalResearch) {
    TacticalResearchScreen screen;
    Shoot(screen, "tactical_research", 1.0f);
}

TEST_F(InformationFrames, Statistics) {
    StatisticsScreen screen;
    Shoot(screen, "statistics", STATISTICS_ICON_LIGHT);
}

TEST_F(InformationFrames, CharacterBrowser) {
    CharacterBrowserScreen screen;
    Shoot(screen, "character_browser", 1.0f);
}

TEST_F(InformationFrames, WeaponInformation) {
    WeaponInfoScreen screen;
    Shoot(screen, "weapon_information", 1.0f);
}

TEST_F(InformationFrames, ArenaInformation) {
    ArenaInfoScreen screen;
    Shoot(screen, "arena_information", 1.0f);
}

TEST_F(InformationFrames, ReviewOfHumanPlayers) {
    ReviewPlayersScreen screen;
    Shoot(screen, "review_players", STATISTICS_ICON_LIGHT);
}

TEST_F(InformationFrames, TopCompetitors) {
    TopCompetitorsScreen screen;
    Shoot(screen, "top_competitors", STATISTICS_ICON_LIGHT);
}

TEST_F(InformationFrames, TopWeapons) {
    TopWeaponsScreen screen;
    Shoot(screen, "top_weapons", STATISTICS_ICON_LIGHT);
}

}  // namespace
