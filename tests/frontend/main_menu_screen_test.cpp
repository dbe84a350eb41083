// The main menu on the recording device, and with it what every screen's loop shares: the
// first choice wins, a held button, hit areas only for launched icons, the idle time-out,
// the order of the music's restart, WM_QUIT, a message flood and a background that does not
// load.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "frontend/config_screen.h"
#include "frontend/create_player_screen.h"
#include "frontend/game_state.h"
#include "frontend/intro_screen.h"
#include "frontend/keyboard_config_screen.h"
#include "frontend/main_menu_screen.h"
#include "frontend/play_now_screen.h"
#include "frontend/screen_run.h"
#include "frontend/sound_bank.h"
#include "support/sound.h"
#include "menulib/icon_3d.h"
#include "menulib/menu_screen.h"
#include "frontend/player_select_screen.h"
#include "menulib/text_effect.h"
#include "menulib/tiled_image.h"
#include "platform/messages.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "screen_fixture.h"

namespace {

using MainMenu = ScreenTest;

// Where each line's icon lands.
struct Line {
    const char* what;
    int x, y;
    int32_t code;
} const LINES[] = {
    {"Play Now", 240, 115, GAMESTATE_PLAYNOW},
    {"Statistics", 210, 175, GAMESTATE_STATISTICS},
    {"Tactical Research", 180, 235, GAMESTATE_RESEARCH},
    {"Configuration", 150, 295, GAMESTATE_CONFIG},
    {"Surrender", 585, 40, GAMESTATE_QUIT},
};

TEST_F(MainMenu, EachLineReturnsItsCodeAfterTheFadeOut) {
    for (const Line& line : LINES) {
        SCOPED_TRACE(line.what);
        MainMenuScreen screen;
        const int clickAt = Frames(3500);
        Visit visit = RunScreen(screen, [&](int frame) {
            if (frame == clickAt) Press(line.x, line.y);
            if (frame == clickAt + 2) ReleaseButton(line.x, line.y);
        });
        EXPECT_EQ(visit.code, line.code);
        // The choice is taken in the frame after the press, whose end starts the leaving;
        // the corner logo shows the fade one frame later. 1000 ms of fade-out follow.
        EXPECT_EQ(visit.FirstFadingFrame(), clickAt + 3);
        EXPECT_NEAR(visit.frames, clickAt + 1 + Frames(1000), 2);
        EXPECT_EQ(screen.layerA, nullptr) << "released";
    }
}

TEST_F(MainMenu, TheTextUpTo320PixelsRightOfAnIconCounts) {
    MainMenuScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(3500)) Press(180 + 300, 235);
    });
    EXPECT_EQ(visit.code, GAMESTATE_RESEARCH);
}

TEST_F(MainMenu, ASecondClickDuringTheFadeOutChangesNothing) {
    MainMenuScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(3500)) Press(240, 115);
        if (frame == Frames(3500) + 2) ReleaseButton(240, 115);
        if (frame == Frames(3500) + 5) Press(150, 295);
        if (frame == Frames(3500) + 7) ReleaseButton(150, 295);
        if (frame == Frames(3500) + 9) Press(585, 40);
    });
    EXPECT_EQ(visit.code, GAMESTATE_PLAYNOW);
}

TEST_F(MainMenu, AButtonHeldOntoAnotherLineReturnsTheFirst) {
    MainMenuScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(3500)) Press(150, 295);
        if (frame == Frames(3500) + 1) MoveTo(210, 175);
        if (frame == Frames(3500) + 2) MoveTo(240, 115);
    });
    EXPECT_EQ(visit.code, GAMESTATE_CONFIG);
}

TEST_F(MainMenu, AChoiceDuringTheFadeInIsTaken) {
    MainMenuScreen screen;
    // Play Now lands about 1.6 s in, while the screen is still fading in.
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(1900)) Press(240, 115);
    });
    EXPECT_EQ(visit.code, GAMESTATE_PLAYNOW);
}

TEST_F(MainMenu, AnIconNotYetLaunchedCannotBeHit) {
    // "Surrender" waits 1000 ms for its launch, the first line 500 ms; a click on their
    // places, or at the top left where an icon that was never placed would have its area,
    // before that does nothing.
    struct Case {
        int x, y, pressAt;
    } const cases[] = {{585, 40, Frames(500)}, {20, 20, Frames(300)}, {2, 2, Frames(300)}, {300, 20, Frames(300)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "click at " << c.x << "," << c.y);
        MainMenuScreen screen;
        Visit visit = RunScreen(screen, [&](int frame) {
            if (frame == c.pressAt) Press(c.x, c.y);
            if (frame == c.pressAt + 8) ReleaseButton(c.x, c.y);
            if (frame == Frames(10000)) platform::PostQuitMessage(0);
        });
        EXPECT_EQ(visit.code, GAMESTATE_INTRO) << "no choice was made";
    }
}

// An icon has a hit area only while it flies or rests after its launch: never launched,
// waiting for its launch and idle again after its fade-out it has none, wherever the
// pointer is.
TEST_F(MainMenu, OnlyALaunchedIconHasAHitArea) {
    MainMenuScreen screen;
    screen.pointer = &pointer;
    screen.Setup(&device);
    {
        ScreenRun run(screen, &device, SCREEN_NEVER_IDLE);
        ASSERT_TRUE(run.Start(false));
        Icon3D* icon = screen.surrenderIcon;
        ASSERT_NE(icon, nullptr);
        // Frames of the icon alone: each places its area, as a screen's frame does.
        auto play = [&](int ms) {
            for (int t = 0; t < ms; t += FRAME_MS) {
                clock.AdvanceMs(FRAME_MS);
                icon->Render(&device);
            }
        };
        auto hitAt = [&](int x, int y) {
            Press(x, y);
            FetchInput();
            play(FRAME_MS);
            return run.Hit(icon, BACK_MARGINS);
        };
        EXPECT_FALSE(hitAt(20, 20)) << "never launched";
        EXPECT_FALSE(hitAt(2, 2)) << "never launched";
        LaunchIcon(1000, 1.0f, icon, 100, 100);
        play(500);
        EXPECT_FALSE(hitAt(20, 20)) << "waiting for its launch";
        EXPECT_FALSE(hitAt(100, 100)) << "waiting for its launch";
        play(3000);
        ASSERT_EQ(icon->progress, 1);
        EXPECT_TRUE(hitAt(100, 100)) << "landed";
        EXPECT_FALSE(hitAt(20, 20)) << "landed elsewhere";
        icon->FadeOut(0, 1);
        play(1100);
        ASSERT_LT(icon->progress, 0) << "idle again";
        EXPECT_FALSE(hitAt(100, 100)) << "idle again";
        EXPECT_FALSE(hitAt(20, 20)) << "idle again";
        ReleaseButton(320, 470);
        FetchInput();
    }
    screen.Release(&device);
}

TEST_F(MainMenu, IdleForJustOver120SecondsGoesBackToTheIntro) {
    MainMenuScreen screen;
    Visit visit = RunScreen(screen);
    EXPECT_EQ(visit.code, GAMESTATE_INTRO);
    // Two minutes, written out rather than taken from the screen loop.
    const int32_t leftAt = visit.FirstFadingFrame() * FRAME_MS;
    EXPECT_GT(leftAt, 120000);
    EXPECT_LE(leftAt, 120000 + 6 * FRAME_MS);
    EXPECT_NEAR(visit.elapsedMs, 120000 + 1000, 4 * FRAME_MS);
}

TEST_F(MainMenu, AMouseMoveStartsTheIdleTimeAgain) {
    MainMenuScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == Frames(60000)) MoveTo(20, 460);
    });
    EXPECT_EQ(visit.code, GAMESTATE_INTRO);
    const int32_t leftAt = visit.FirstFadingFrame() * FRAME_MS;
    EXPECT_GT(leftAt, 60000 + 120000);
    EXPECT_LE(leftAt, 60000 + 120000 + 6 * FRAME_MS);
}

TEST_F(MainMenu, QuitEndsAtOnceWithTheFallbackOrTheChoiceAndIsConsumed) {
    struct Case {
        const char* what;
        bool choose;
        int32_t code;
    } const cases[] = {{"no choice", false, GAMESTATE_INTRO}, {"during the fade-out", true, GAMESTATE_CONFIG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainMenuScreen screen;
        const int quitAt = Frames(3500) + 10;
        Visit visit = RunScreen(screen, [&](int frame) {
            if (c.choose && frame == Frames(3500)) Press(150, 295);
            if (frame == quitAt) platform::PostQuitMessage(0);
        });
        EXPECT_EQ(visit.code, c.code);
        EXPECT_EQ(visit.frames, quitAt) << "no frame after the quit message, no fade-out to its end";
        platform::Message message;
        EXPECT_FALSE(platform::PeekMessage(&message)) << "the quit message is consumed";
    }
}

// The menu music variation that plays, -1 for none.
int PlayingTrack(SoundBank& bank) {
    for (int i = 0; i < SOUND_BANK_VARIATIONS; ++i)
        if (Sound* s = bank.groups[MENU_MUSIC].sounds[i]; s && s->IsPlaying()) return i;
    return -1;
}

// When the menu music has fallen silent, the main menu draws a random track and plays it;
// every other screen plays the next track in turn and draws the random one after it.
TEST_F(MainMenu, OnlyTheMainMenuDrawsTheTrackBeforeItStartsTheMusic) {
    platform::HoldSoundOutput(true);  // what starts keeps playing while the test looks
    MenuSoundBank* bank = GetMenuSounds();
    ASSERT_NE(bank, nullptr);
    const int tracks = bank->groups[MENU_MUSIC].count;
    ASSERT_GT(tracks, 1);
    for (bool mainMenu : {true, false}) {
        SCOPED_TRACE(mainMenu ? "main menu" : "play now");
        int notTheNextInTurn = 0;
        for (int before = 0; before < tracks; ++before) {
            bank->StopAll();
            bank->groups[MENU_MUSIC].current = before;
            MainMenuScreen menu;
            PlayNowScreen playNow;
            MenuScreen& screen = mainMenu ? static_cast<MenuScreen&>(menu) : playNow;
            // The first frame's end starts the music; the quit ends the visit after it.
            RunScreen(screen, [&](int frame) {
                if (frame == 1) platform::PostQuitMessage(0);
            });
            const int playing = PlayingTrack(*bank);
            const int drawn = bank->groups[MENU_MUSIC].current;
            if (mainMenu) {
                EXPECT_EQ(playing, drawn) << "the drawn track is the one that plays; before " << before;
                if (playing != (before + 1) % tracks) ++notTheNextInTurn;
            } else {
                EXPECT_EQ(playing, (before + 1) % tracks) << "the next in turn plays; before " << before;
            }
        }
        if (mainMenu) {
            EXPECT_GT(notTheNextInTurn, 0) << "the drawn track is not just the next one";
        }
    }
    bank->StopAll();
    platform::HoldSoundOutput(false);
}

std::vector<int> flood_frames;
int* flood_frame_counter = nullptr;
intptr_t FloodProc(platform::Window, uint32_t message, uintptr_t, intptr_t) {
    if (message == platform::WM_USER + 3) flood_frames.push_back(*flood_frame_counter);
    return 0;
}

TEST_F(MainMenu, AFloodOfMessagesIsHandledBeforeTheNextFrame) {
    ASSERT_TRUE(platform::RegisterWindowClass("FloodClass", FloodProc));
    platform::WindowDesc desc;
    desc.className = "FloodClass";
    platform::Window window = platform::CreateWindow(desc);
    flood_frames.clear();
    flood_frame_counter = &device.framesEnded;
    MainMenuScreen screen;
    Visit visit = RunScreen(screen, [&](int frame) {
        if (frame == 50)
            for (int i = 0; i < 23; ++i) platform::PostMessage(window, platform::WM_USER + 3, 0, 0);
        if (frame == Frames(3500)) Press(240, 115);
    });
    EXPECT_EQ(visit.code, GAMESTATE_PLAYNOW) << "the screen goes on after the flood";
    EXPECT_EQ(flood_frames, std::vector<int>(23, 50)) << "all of it before frame 51";
    platform::DestroyWindow(window);
    platform::UnregisterWindowClass("FloodClass");
}

// A screen whose background picture does not load draws nothing and returns -1.
template <typename Screen> void ExpectRefusedWithoutBackground(ScreenTest& test, bool layerA) {
    Screen screen;
    screen.pointer = &test.pointer;
    screen.Setup(&test.device);
    TiledImage*& layer = layerA ? screen.layerA : screen.layerB;
    layer->Release(&test.device);
    delete layer;
    layer = new TiledImage("menu.dat/no such background.jpg");
    EXPECT_NE(layer->status, 0);
    test.device.framesEnded = 0;
    EXPECT_EQ(screen.Run(&test.device, test.fontA.get(), test.fontB.get(), &test.keyboard), GAMESTATE_QUIT);
    EXPECT_EQ(test.device.framesEnded, 0);
    screen.Release(&test.device);
}

TEST_F(MainMenu, EveryScreenWithABackgroundThatFailsToLoadReturnsQuit) {
    for (bool layerA : {true, false}) {
        SCOPED_TRACE(layerA ? "layer A" : "layer B");
        ExpectRefusedWithoutBackground<IntroScreen>(*this, layerA);
        ExpectRefusedWithoutBackground<MainMenuScreen>(*this, layerA);
        ExpectRefusedWithoutBackground<ConfigScreen>(*this, layerA);
        ExpectRefusedWithoutBackground<KeyboardConfigScreen>(*this, layerA);
        ExpectRefusedWithoutBackground<PlayNowScreen>(*this, layerA);
        ExpectRefusedWithoutBackground<PlayerSelectScreen>(*this, layerA);
        ExpectRefusedWithoutBackground<CreatePlayerScreen>(*this, layerA);
    }
    MainMenuScreen screen;
    EXPECT_EQ(screen.Run(nullptr, fontA.get(), fontB.get(), &keyboard), GAMESTATE_QUIT) << "no device";
}

int32_t GlyphsOf(const char* text) {
    int32_t n = 0;
    for (const char* c = text; c && *c; ++c) n += *c != ' ';
    return n;
}

// The credit block as its rows lay it out: no pair's names run into the heading after them
// (the last letter's cell ends before the next item's first letter begins); and once it has
// landed, in every frame as the screen's motion moves it, no letter reaches the corner logo.
TEST_F(MainMenu, TheCreditsRunIntoNeitherEachOtherNorTheCornerLogo) {
    TextEffect laid(SCREEN_TEXT_CAPACITY);
    int32_t letters = 0;
    for (const CreditRow& row : MAIN_MENU_CREDITS) {
        AddPairRow(&laid, fontA.get(), 500, row.y, 6, 0.6f, 0.9f, row.pairs[0].heading, row.pairs[0].names,
                   row.pairs[1].heading, row.pairs[1].names, row.pairs[2].heading, row.pairs[2].names);
        int32_t at = laid.cursor - 1;  // walked back from the row's last letter
        const char* items[6];
        int32_t count = 0;
        for (const CreditPair& pair : row.pairs)
            if (pair.heading && pair.names) {
                items[count++] = pair.heading;
                items[count++] = pair.names;
            }
        float nextLeft = -1;  // where the item after the one walked begins, -1 for none
        for (int32_t i = count - 1; i >= 0; --i) {
            const int32_t length = int32_t(std::strlen(items[i]));
            float right = -1, left = -1;
            for (int32_t k = 0; k < length; ++k, --at) {
                const EffectLetter& l = laid.letters[at];
                if (l.character == ' ') continue;
                if (right < 0) right = l.path[2].x + float(fontA->glyphs[l.character].width) * l.endScale;
                left = l.path[2].x;
            }
            if (right >= 0 && nextLeft >= 0)
                EXPECT_LE(right, nextLeft) << "row " << row.y << ": \"" << items[i] << "\" runs into what follows it";
            if (left >= 0) nextLeft = left;
        }
        for (int32_t i = 0; i < count; ++i) letters += GlyphsOf(items[i]);
    }
    MainMenuScreen screen;
    const int from = Frames(4000), to = Frames(100000);
    int checked = 0, faults = 0;
    Visit visit = RunScreen(
        screen,
        [&](int frame) {
            if (frame == to) Press(SURRENDER_ICON_X, SURRENDER_ICON_Y);
            if (frame == to + 2) ReleaseButton(SURRENDER_ICON_X, SURRENDER_ICON_Y);
            if (frame < from || frame >= to || faults > 3) return;
            int32_t drawn = 0;
            for (const auto& r : device.recordedRects) {
                if (r.material != &fontA->material) continue;
                ++drawn;
                if (r.right > 512 && r.bottom > 352 && ++faults <= 3)
                    ADD_FAILURE() << "frame " << frame << ": a credit letter at " << r.left << "," << r.top << "-"
                                  << r.right << "," << r.bottom << " reaches the corner logo";
            }
            ASSERT_EQ(drawn, letters) << "frame " << frame << ": the credits drawn whole";
            ++checked;
        },
        to + 200);
    EXPECT_EQ(visit.code, GAMESTATE_QUIT);
    EXPECT_EQ(checked, to - from);
}

}  // namespace
