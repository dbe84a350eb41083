#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fake_clock.h"
#include "common/recording_device.h"
#include "engine/font.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "common/temp_dir.h"
#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "game/application.h"
#include "game/state_loop.h"
#include "menulib/menu_screen.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "support/keyboard.h"
#include "platform/window.h"

namespace {

// Fonts that were never built: the loop passes them on and has nothing of theirs to upload.
Font font_one, font_two;
Font* const FONT1 = &font_one;
Font* const FONT2 = &font_two;

struct Journal {
    std::vector<std::string> entries;
    std::deque<int32_t> script;  // codes the screens return, in turn
    uint8_t* keys = nullptr;
    int pressSpaceAfter = -1;  // visits after which Space is held
    int visits = 0;
};

class FakeScreen : public MenuScreen {
public:
    FakeScreen(const char* name, Journal* journal) : name(name), journal(journal) {}
    void Setup(RenderDevice*) override { journal->entries.push_back(std::string(name) + ".Setup"); }
    int32_t Run(RenderDevice*, Font* a, Font* b, Keyboard*) override {
        std::string fonts = a == FONT1 && b == FONT2 ? "12" : a == FONT2 && b == FONT1 ? "21" : "??";
        journal->entries.push_back(std::string(name) + ".Run" + fonts);
        ++journal->visits;
        if (journal->visits == journal->pressSpaceAfter) journal->keys[SCAN_SPACE] = 1;
        if (journal->script.empty()) return GAMESTATE_QUIT;
        int32_t next = journal->script.front();
        journal->script.pop_front();
        return next;
    }
    void Release(RenderDevice*) override { journal->entries.push_back(std::string(name) + ".Release"); }

    const char* name;
    Journal* journal;
};

struct Harness {
    Harness() {
        platform::DiscardMessages();
        fe.device = &device;
        fe.font1 = FONT1;
        fe.font2 = FONT2;
        fe.keys = keys;
        journal.keys = keys;
        MenuScreen** slots[] = {&fe.screens.intro,
                                &fe.screens.ormwoodLogo,
                                &fe.screens.brenwickLogo,
                                &fe.screens.mainMenu,
                                &fe.screens.playNow,
                                &fe.screens.playerSelect,
                                &fe.screens.createPlayer,
                                &fe.screens.statistics,
                                &fe.screens.reviewPlayers,
                                &fe.screens.topCompetitors,
                                &fe.screens.topWeapons,
                                &fe.screens.tacticalResearch,
                                &fe.screens.characterBrowser,
                                &fe.screens.weaponInfo,
                                &fe.screens.arenaInfo,
                                &fe.screens.config,
                                &fe.screens.keyboardConfig};
        const char* names[] = {"Intro",        "Ormwood",    "Brenwick", "MainMenu",       "PlayNow",    "PlayerSelect",
                               "CreatePlayer", "Statistics", "Review",   "TopCompetitors", "TopWeapons", "Research",
                               "Characters",   "Weapons",    "Arenas",   "Config",         "Keyboard"};
        for (int i = 0; i < 17; ++i) screens.emplace_back(names[i], &journal);
        for (int i = 0; i < 17; ++i) *slots[i] = &screens[i];
    }
    ~Harness() { platform::DiscardMessages(); }

    std::vector<std::string> Runs() const {
        std::vector<std::string> runs;
        for (const std::string& e : journal.entries)
            if (e.find(".Run") != std::string::npos) runs.push_back(e);
        return runs;
    }

    // Leaving the configuration screen writes "states.rec" into the working folder.
    TempDir dir;
    ScopedWorkingDir inDir{dir.path()};
    RecordingDevice device;
    uint8_t keys[256] = {};
    Journal journal;
    std::vector<FakeScreen> screens;
    FrontEnd fe;
};

TEST(StateLoop, DispatchesEveryCodeWithItsFontOrder) {
    Harness h;
    h.journal.script = {GAMESTATE_ORMWOOD_LOGO,   GAMESTATE_BRENWICK_LOGO, GAMESTATE_MAINMENU,
                        GAMESTATE_STATISTICS,     GAMESTATE_RESEARCH,      GAMESTATE_CONFIG,
                        GAMESTATE_PLAYNOW,        GAMESTATE_KEYBOARD,      GAMESTATE_REVIEW,
                        GAMESTATE_TOPCOMPETITORS, GAMESTATE_TOPWEAPONS,    GAMESTATE_CHARACTERS,
                        GAMESTATE_WEAPONS,        GAMESTATE_ARENAS,        GAMESTATE_PLAYERSELECT,
                        GAMESTATE_CREATEPLAYER,   GAMESTATE_IDLE,          GAMESTATE_QUIT};
    EXPECT_EQ(RunStateLoop(h.fe), LOOP_END_LATCH);
    std::vector<std::string> expected = {
        "Intro.Run12",          "Ormwood.Run12",      "Brenwick.Run12",   "MainMenu.Run21", "Statistics.Run21",
        "Research.Run21",       "Config.Run21",       "PlayNow.Run21",    "Keyboard.Run21", "Review.Run21",
        "TopCompetitors.Run21", "TopWeapons.Run21",   "Characters.Run21", "Weapons.Run21",  "Arenas.Run21",
        "PlayerSelect.Run21",   "CreatePlayer.Run21", "MainMenu.Run21"};
    EXPECT_EQ(h.Runs(), expected);
    // Each visit is Setup, Run, Release, then the device drops every texture.
    ASSERT_GE(h.journal.entries.size(), 3u);
    EXPECT_EQ(h.journal.entries[0], "Intro.Setup");
    EXPECT_EQ(h.journal.entries[2], "Intro.Release");
    EXPECT_EQ(h.device.Calls("ReleaseAll").size(), expected.size());
}

// Between screens the device drops every texture and both menu fonts go back at once.
TEST(StateLoop, FontsGoBackToTheDeviceAfterEveryScreen) {
    Harness h;
    Font one, two;
    one.atlas = new Texture("Font", 8, 8, PIXEL_ARGB4444, 0);
    two.atlas = new Texture("Font", 8, 8, PIXEL_ARGB4444, 0);
    h.fe.font1 = &one;
    h.fe.font2 = &two;
    h.journal.script = {GAMESTATE_MAINMENU, GAMESTATE_STATISTICS, GAMESTATE_QUIT};
    RunStateLoop(h.fe);
    const std::vector<std::string>& log = h.device.log;
    int released = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] != "ReleaseAll") continue;
        ++released;
        int uploads = 0;
        for (size_t j = i + 1; j < log.size() && log[j] != "ReleaseAll"; ++j) uploads += log[j] == "LoadTexture";
        EXPECT_EQ(uploads, 2) << "after release " << released;
    }
    EXPECT_EQ(released, 3) << "intro, main menu, statistics";
}

TEST(StateLoop, UnknownCodeAndQuitEndTheLoop) {
    for (int32_t code : {int32_t(GAMESTATE_QUIT), 3000, 0, 1101}) {
        Harness h;
        h.journal.script = {GAMESTATE_MAINMENU, code, GAMESTATE_CONFIG};
        EXPECT_EQ(RunStateLoop(h.fe), LOOP_END_LATCH) << code;
        EXPECT_EQ(h.Runs(), (std::vector<std::string>{"Intro.Run12", "MainMenu.Run21"})) << code;
    }
}

TEST(StateLoop, MissingScreenCountsAsCodeWithoutScreen) {
    Harness h;
    h.fe.screens.playNow = nullptr;
    h.journal.script = {GAMESTATE_PLAYNOW, GAMESTATE_MAINMENU};
    EXPECT_EQ(RunStateLoop(h.fe), LOOP_END_LATCH);
    EXPECT_EQ(h.Runs(), (std::vector<std::string>{"Intro.Run12"}));
}

TEST(StateLoop, SpaceHeldEndsTheLoopBetweenScreens) {
    Harness h;
    h.journal.script = {GAMESTATE_MAINMENU, GAMESTATE_PLAYNOW, GAMESTATE_MAINMENU};
    h.journal.pressSpaceAfter = 2;
    EXPECT_EQ(RunStateLoop(h.fe), LOOP_END_SPACE);
    EXPECT_EQ(h.Runs(), (std::vector<std::string>{"Intro.Run12", "MainMenu.Run21"}));
}

TEST(StateLoop, QuitMessageIsConsumedByTheLoop) {
    Harness h;
    platform::PostQuitMessage(0);
    EXPECT_EQ(RunStateLoop(h.fe), LOOP_END_QUIT_MESSAGE);
    EXPECT_TRUE(h.Runs().empty());
    EXPECT_FALSE(platform::WaitingMessage());
}

int burst_handled = 0;
int handled_at_setup = -1;
std::vector<uint64_t> looks_at_message;  // queue looks so far, at each burst message
intptr_t BurstProc(platform::Window, uint32_t message, uintptr_t, intptr_t) {
    if (message == platform::WM_USER + 7) {
        ++burst_handled;
        looks_at_message.push_back(platform::GetQueueLookCount());
    }
    return 0;
}

class CountingIntro : public MenuScreen {
public:
    void Setup(RenderDevice*) override { handled_at_setup = burst_handled; }
};

// Thirteen waiting messages take three turns of five, five and three; the intro waits for
// the last. Within a turn the queue is looked at once before each message; a new turn adds
// the loop's own look, so two looks between messages mark where the next turn began.
TEST(StateLoop, MessageBurstIsHandledFiveATurnBeforeTheNextScreen) {
    Harness h;
    ASSERT_TRUE(platform::RegisterWindowClass("BurstClass", BurstProc));
    platform::WindowDesc desc;
    desc.className = "BurstClass";
    platform::Window window = platform::CreateWindow(desc);
    CountingIntro intro;
    h.fe.screens.intro = &intro;
    burst_handled = 0;
    looks_at_message.clear();
    for (int i = 0; i < 13; ++i) platform::PostMessage(window, platform::WM_USER + 7, 0, 0);
    uint64_t looksBefore = platform::GetQueueLookCount();
    EXPECT_EQ(RunStateLoop(h.fe), LOOP_END_LATCH);
    EXPECT_EQ(handled_at_setup, 13);
    ASSERT_EQ(looks_at_message.size(), 13u);
    EXPECT_EQ(looks_at_message[0] - looksBefore, 2u) << "the turn's look, then the first message's";
    std::vector<int> turnStarts;  // messages that began a turn, counted from 0
    for (int i = 1; i < 13; ++i) {
        uint64_t between = looks_at_message[i] - looks_at_message[i - 1];
        EXPECT_TRUE(between == 1 || between == 2) << "message " << i << ": " << between;
        if (between == 2) turnStarts.push_back(i);
    }
    EXPECT_EQ(turnStarts, (std::vector<int>{5, 10}));
    platform::DestroyWindow(window);
    platform::UnregisterWindowClass("BurstClass");
}

TEST(StateLoop, LeavingTheConfigScreenAlwaysSavesTheSettings) {
    Harness h;
    h.journal.script = {GAMESTATE_PLAYNOW, GAMESTATE_CONFIG, GAMESTATE_QUIT};
    SetSoundVolume(0.25f);
    RunStateLoop(h.fe);
    std::string saved = ReadWholeFile(h.dir.File("states.rec"));
    ASSERT_EQ(saved.size(), 32u);
    float volume;
    std::memcpy(&volume, saved.data() + 8, 4);  // sound volume, little-endian like the host
    EXPECT_EQ(volume, 0.25f);
}

// A screen that a quit signal ends (in a process of its own: the flag stays raised); its
// Release, the first step of the way out after it, notes whether the settings were written.
class QuitSignalledScreen : public FakeScreen {
public:
    using FakeScreen::FakeScreen;
    int32_t Run(RenderDevice* device, Font* a, Font* b, Keyboard* keyboard) override {
        platform::QuitOnSignals();
        std::raise(SIGTERM);
        return FakeScreen::Run(device, a, b, keyboard);
    }
    void Release(RenderDevice* device) override {
        writtenBeforeRelease = std::filesystem::exists("states.rec");
        FakeScreen::Release(device);
    }
    bool writtenBeforeRelease = false;
};

// Told to end in a screen, the loop writes the files before the screen is taken down and the
// resident pictures come back: a way out cut short after that loses nothing.
TEST(StateLoop, AQuitSignalInAScreenWritesTheFilesBeforeItsRelease) {
    Harness h;
    QuitSignalledScreen intro("Intro", &h.journal);
    h.fe.screens.intro = &intro;
    h.journal.script = {GAMESTATE_MAINMENU};
    // A value no earlier save of this process wrote, so that the settings differ.
    SetMusicVolume(0.3125f);
    EXPECT_EXIT(
        {
            const LoopEnd end = RunStateLoop(h.fe);
            std::fprintf(stderr, "end %d, written before the release %d\n", int(end), int(intro.writtenBeforeRelease));
            std::_Exit(end == LOOP_END_QUIT_SIGNAL && intro.writtenBeforeRelease ? 0 : 1);
        },
        testing::ExitedWithCode(0), "written before the release 1");
}

Journal* match_journal = nullptr;
void FakeMatch(FrontEnd&) { match_journal->entries.push_back("Match.Run"); }

TEST(StateLoop, MatchReturnsToTheScreenThatLaunchedIt) {
    Harness h;
    match_journal = &h.journal;
    h.fe.launchMatch = FakeMatch;
    h.journal.script = {GAMESTATE_PLAYNOW, GAMESTATE_GAME, GAMESTATE_PLAYERSELECT, GAMESTATE_GAME, GAMESTATE_QUIT};
    EXPECT_EQ(RunStateLoop(h.fe), LOOP_END_LATCH);
    EXPECT_EQ(h.Runs(), (std::vector<std::string>{"Intro.Run12", "PlayNow.Run21", "Match.Run", "PlayNow.Run21",
                                                  "PlayerSelect.Run21", "Match.Run", "PlayerSelect.Run21"}));
}

class NetworkCheck : public MenuScreen {
public:
    void Setup(RenderDevice*) override { seen = network_failed; }
    int32_t Run(RenderDevice*, Font*, Font*, Keyboard*) override { return GAMESTATE_QUIT; }
    int32_t seen = -1;
};

TEST(StateLoop, MainMenuClearsNetworkFailure) {
    for (int32_t code : {int32_t(GAMESTATE_IDLE), int32_t(GAMESTATE_MAINMENU)}) {
        Harness h;
        NetworkCheck menu;
        h.fe.screens.mainMenu = &menu;
        h.journal.script = {code};
        network_failed = 1;
        RunStateLoop(h.fe);
        EXPECT_EQ(menu.seen, 0) << code;
    }
}

TEST(WaitSeconds, EndsAtTheDeadlineOrOnQuit) {
    FakeClock clock;
    clock.SetAutoStepNs(10'000'000);  // every look at the clock takes 10 ms
    uint32_t before = platform::GetTickCount();
    WaitSeconds(2);
    uint32_t waited = platform::GetTickCount() - before;
    EXPECT_GE(waited, 2000u) << "the whole two seconds";
    EXPECT_LE(waited, 2100u) << "and not much more";

    platform::DiscardMessages();
    clock.SetAutoStepNs(0);  // a frozen clock: only the quit message can end the wait
    platform::PostQuitMessage(0);
    WaitSeconds(2);
    EXPECT_FALSE(platform::WaitingMessage()) << "the quit message is consumed";
}

// Reaching the deadline exactly is not yet past it: the wait ends on the first reading
// after it. A message handled inside the wait takes the frozen clock to 1 ms before the
// deadline and lets it creep on by 10 microseconds a reading, so that many readings fall
// on the deadline's own millisecond.
FakeClock* creeping_clock = nullptr;
intptr_t CreepProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message != platform::WM_USER + 7) return platform::DefWindowProc(window, message, wParam, lParam);
    creeping_clock->AdvanceMs(1999);
    creeping_clock->SetAutoStepNs(10'000);
    return 0;
}

TEST(WaitSeconds, TheDeadlineItselfIsStillWaitedThrough) {
    platform::DiscardMessages();
    ASSERT_TRUE(platform::RegisterWindowClass("CreepClass", CreepProc));
    platform::WindowDesc desc;
    desc.className = "CreepClass";
    platform::Window window = platform::CreateWindow(desc);
    ASSERT_NE(window, nullptr);
    {
        FakeClock clock;
        creeping_clock = &clock;
        const int32_t start = int32_t(uint32_t(hires_timer.GetMilliseconds()));
        platform::PostMessage(window, platform::WM_USER + 7, 0, 0);
        WaitSeconds(2);
        const int32_t ended = int32_t(uint32_t(hires_timer.GetMilliseconds()));
        EXPECT_EQ(ended - start, 2001) << "the first millisecond after the deadline, not the deadline";
        creeping_clock = nullptr;
    }
    platform::DestroyWindow(window);
    platform::UnregisterWindowClass("CreepClass");
    platform::DiscardMessages();
}

// Space held on the keyboard, as the player presses it, ends the loop before any screen.
TEST(StateLoop, SpaceHeldOnTheKeyboardEndsIt) {
    platform::DiscardMessages();
    Keyboard keyboard;
    FrontEnd frontEnd;
    frontEnd.keyboard = &keyboard;
    frontEnd.keys = keyboard.keys;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_EQ(RunStateLoop(frontEnd), LOOP_END_SPACE);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_FALSE(platform::WaitingMessage());
}

}  // namespace
