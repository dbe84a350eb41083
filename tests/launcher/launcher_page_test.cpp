// The page and its hot spots: what a page file puts in the records, and how the mouse finds
// the items, as a player's pointer reaches the launcher window.
#include "launcher_fixture.h"

#include "launcher/launcher_window.h"
#include "platform/profile.h"
#include "platform/sdl_window.h"
#include "platform/sound.h"

namespace {

using launcher::Launcher;

// Each test writes a page file and its pictures into the test's folder, loads it either with
// LoadLauncherPage alone or through OpenLauncher with a real window, and then compares the state
// that Launcher() returns. Pointer moves and clicks go through the window, and their effects are
// read back from the sounds and started_programs lists. Both lists grow with each event, so a test
// clears them just before the step it wants to observe. Files named by a page have to be written
// before the step that loads, plays or opens them.
class LauncherPage : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        WritePagePictures();
        // The pages give these two files to different items or pages. The sound list holds file
        // names, so its order tells which item answered first.
        WriteBlip(File("a.wav"), 440);
        WriteBlip(File("b.wav"), 660);
    }
};

TEST_F(LauncherPage, EdgesAreOutside) {
    launcher::RollOver item;
    // The rectangle spans x 10 to 15 and y 20 to 24, and all four edges count as outside. What
    // remains is x 11 to 14 and y 21 to 23, so (14, 23) is the last point inside and (15, 21) is
    // already out.
    item.xpos = 10;
    item.ypos = 20;
    item.width = 5;
    item.height = 4;
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {
        {11, 21, true},  {14, 23, true},  {10, 21, false}, {15, 21, false},
        {11, 20, false}, {11, 24, false}, {0, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(launcher::ItemContains(item, c.x, c.y), c.inside) << c.x << "," << c.y;
    item.xpos = 2147483600;  // a rectangle reaching past the integer range is still a rectangle
    item.width = 100;
    // The right edge is 2147483600 + 100 = 2147483700, 53 past the largest int. A 32-bit sum would
    // wrap to a negative edge and report this point as outside.
    EXPECT_TRUE(launcher::ItemContains(item, 2147483647, 21));
    // The distance from xpos to the smallest int is -4294967248, which wraps to 48 in 32 bits.
    // That lies between 0 and the width of 100, so a 32-bit subtraction would wrongly report a
    // hit.
    EXPECT_FALSE(launcher::ItemContains(item, -2147483647 - 1, 21));
}

TEST_F(LauncherPage, ThePageFillsTheRecords) {
    // Sections count from 1 and records from 0, so RollOver1 lands in items[0] and RollOver2 in
    // items[1]. The second section gives nothing but a width, which leaves its other fields to the
    // defaults.
    Write("launcher.ini",
          "[BaseInfo]\nnum_rollovers=2\nwidth=64\nheight=48\nBackground=back.bmp\nsetup=inst\nMusic=a.wav\n"
          "[RollOver1]\nimage=hi.bmp\ninactive=off.bmp\nwidth=20\nheight=10\nxpos=5\nypos=6\naction=2\n"
          "action_string=doc.txt\nmouseover_sfx=a.wav\nmouseclick_sfx=click.wav\n"
          "[RollOver2]\nwidth=7\n");
    launcher::LoadLauncherPage("./launcher.ini");
    const launcher::LauncherState& s = Launcher();
    EXPECT_STREQ(s.pagePath, "./launcher.ini");
    EXPECT_EQ(s.numRollovers, 2);
    EXPECT_EQ(s.width, 64);
    EXPECT_NE(s.background, nullptr);
    EXPECT_STREQ(s.setup, "inst");
    const launcher::RollOver& a = s.items[0];
    // One comparison covers five fields. The order here is position, size, action, not the order
    // of the keys in the file.
    EXPECT_EQ(std::tie(a.xpos, a.ypos, a.width, a.height, a.action), std::make_tuple(5, 6, 20, 10, 2));
    EXPECT_STREQ(a.actionString, "doc.txt");
    EXPECT_STREQ(a.mouseClickSfx, "click.wav");
    EXPECT_NE(a.imageBitmap, nullptr);
    EXPECT_NE(a.inactiveBitmap, nullptr);
    // Every key missing: the defaults.
    const launcher::RollOver& b = s.items[1];
    // The defaults differ by key: image and action_string fall back to "none", while inactive and
    // the sounds fall back to an empty string. Neither default picture name produces a bitmap.
    EXPECT_STREQ(b.image, "none");
    EXPECT_STREQ(b.inactive, "");
    EXPECT_STREQ(b.actionString, "none");
    EXPECT_STREQ(b.mouseOverSfx, "");
    EXPECT_EQ(std::tie(b.xpos, b.ypos, b.width, b.height, b.action), std::make_tuple(0, 0, 7, 0, 0));
    EXPECT_EQ(b.imageBitmap, nullptr);
    EXPECT_EQ(b.inactiveBitmap, nullptr);
    EXPECT_STREQ(s.install.registry, "none");
}

TEST_F(LauncherPage, IntegerKeysWithGarbageTakeTheirLeadingNumberOrDefault) {
    Write("launcher.ini",
          "[BaseInfo]\nnum_rollovers=1 item\nwidth=wide\nheight=\n"
          "[RollOver1]\nxpos=12px\nypos=-3\nwidth=abc\nheight=+9\naction=2x\n");
    launcher::LoadLauncherPage("./launcher.ini");
    const launcher::LauncherState& s = Launcher();
    // "1 item" counts as 1 because reading stops at the first character that is no digit.
    EXPECT_EQ(s.numRollovers, 1);
    // "wide" has no leading number and height is empty, so both take the page defaults, 640 and
    // 480.
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    const launcher::RollOver& a = s.items[0];
    // 12px gives 12, +9 gives 9 and 2x gives 2. The width abc has no number and becomes 0, the
    // default for an item as opposed to the 640 of a page.
    EXPECT_EQ(std::tie(a.xpos, a.ypos, a.width, a.height, a.action), std::make_tuple(12, -3, 0, 9, 2));
}

TEST_F(LauncherPage, MoreThanTenItemsFillTheTenRecords) {
    std::vector<PageItem> items;
    for (int i = 0; i < 12; ++i) items.push_back({i * 5, 0, 5, 5, 3, "hi.bmp", "", "doc" + std::to_string(i), "", ""});
    Write("launcher.ini", PageText("", items));
    launcher::LoadLauncherPage("./launcher.ini");
    // Twelve items are offered and the count stops at the ten records there are. The last record
    // holds doc9, so the first ten items are kept in order and the rest are dropped.
    EXPECT_EQ(Launcher().numRollovers, 10);
    EXPECT_STREQ(Launcher().items[9].actionString, "doc9");
    // The next load fills the same records, so the bitmaps of this page are released first.
    launcher::FreePageBitmaps();
    Write("launcher.ini", "[BaseInfo]\nnum_rollovers=-4\n");
    launcher::LoadLauncherPage("./launcher.ini");
    // A negative count becomes 0, so loops over the items have nothing to visit.
    EXPECT_EQ(Launcher().numRollovers, 0);
}

TEST_F(LauncherPage, OverlappingItemsTheLaterWinsAfterBothSoundsEveryMove) {
    Write("launcher.ini", PageText("", {{10, 10, 20, 10, 3, "hi.bmp", "", "first.txt", "a.wav", "click.wav"},
                                        {20, 10, 20, 10, 7, "hi.bmp", "", "none", "b.wav", ""}}));
    OpenLauncher();
    // The items span x 10 to 30 and x 20 to 40 at the same height, so x 25 lies in both. They are
    // visited in order: each plays its sound and takes the hover, and the last one visited keeps
    // it.
    MoveTo(25, 15);
    EXPECT_EQ(Launcher().hoverItem, 1);
    EXPECT_EQ(sounds, (std::vector<std::string>{"a.wav", "b.wav"}));
    MoveTo(26, 15);
    // Item 1 was hovered, so item 0 counts as new, sounds and takes the hover. That makes item 1
    // new again, and so both sounds repeat on each move within the overlap.
    EXPECT_EQ(sounds, (std::vector<std::string>{"a.wav", "b.wav", "a.wav", "b.wav"}));
    EXPECT_EQ(Launcher().hoverItem, 1);
    // Only the first item under the pointer: no sound for the item already hovered.
    MoveTo(12, 15);
    MoveTo(13, 15);
    // Four sounds from the overlap plus one a.wav for the move to x 12. The move to x 13 adds
    // none.
    EXPECT_EQ(sounds.size(), 5u);
    EXPECT_EQ(Launcher().hoverItem, 0);
    // Leaving every item keeps the last one highlighted.
    MoveTo(60, 40);
    EXPECT_EQ(Launcher().hoverItem, 0);
    // A click in the overlap acts for both: the first opens its document, the second's
    // action 7 does nothing. (The pointer's move there hovers the second item again.)
    WriteWholeFile(File("first.txt"), "x");
    sounds.clear();
    ClickAt(25, 15);
    ASSERT_EQ(started_programs.size(), 1u);
    EXPECT_EQ(started_programs[0].argv, (std::vector<std::string>{"xdg-open", File("first.txt")}));
    // Item 0 was still hovered, so the move before the click is silent for it and plays only b.wav
    // for item 1. The click then adds click.wav, as item 1 has no click sound.
    EXPECT_EQ(sounds, (std::vector<std::string>{"b.wav", "click.wav"}));
}

TEST_F(LauncherPage, APageWithoutItemsReactsToNothing) {
    Write("launcher.ini",
          "[BaseInfo]\nnum_rollovers=0\nwidth=64\nheight=48\nBackground=back.bmp\n"
          "[RollOver1]\nxpos=0\nypos=0\nwidth=64\nheight=48\naction=4\nmouseover_sfx=a.wav\n");
    OpenLauncher();
    MoveTo(30, 30);
    ClickAt(30, 30);
    EXPECT_TRUE(platform::IsWindow(Launcher().window)) << "the exit item of section 1 is not on the page";
    // -1 means that no item has been hovered, although the section describes an item as large as
    // the window.
    EXPECT_EQ(Launcher().hoverItem, -1);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(LauncherPage, ASwitchToAPageWithFewerItemsUsesOnlyTheNewItems) {
    Write("launcher.ini", PageText("", {{0, 0, 20, 10, 3, "hi.bmp", "", "x", "", ""},
                                        {0, 20, 20, 10, 3, "hi.bmp", "", "x", "", ""},
                                        {30, 30, 20, 10, 5, "hi.bmp", "off.bmp", "second.ini", "a.wav", ""}}));
    Write("second.ini", PageText("", {{2, 2, 10, 10, 7, "hi.bmp", "", "none", "b.wav", ""}}));
    OpenLauncher();
    // Only the third item, from (30, 30) to (50, 40), contains this point. Its index 2 will be out
    // of range on the second page, which has one item.
    MoveTo(35, 35);
    EXPECT_EQ(Launcher().hoverItem, 2);
    ClickAt(35, 35);
    // The reference stays good for the rest of the test, because a page switch changes this state
    // in place.
    const launcher::LauncherState& s = Launcher();
    EXPECT_STREQ(s.pagePath, "second.ini");
    EXPECT_EQ(s.numRollovers, 1);
    EXPECT_EQ(s.hoverItem, -1) << "the hovered item was on the page that is gone";
    EXPECT_EQ(s.items[2].imageBitmap, nullptr) << "freed handles are forgotten";
    EXPECT_EQ(s.items[2].inactiveBitmap, nullptr);
    Pump();  // paints with the old third item's index gone
    sounds.clear();
    // The old third item lay here and nothing of the new page does. The next move, to (5, 5),
    // falls into the new item, which starts at (2, 2).
    MoveTo(35, 35);
    MoveTo(5, 5);
    EXPECT_EQ(s.hoverItem, 0);
    EXPECT_EQ(sounds, (std::vector<std::string>{"b.wav"})) << "only the new page's item answers";
    started_programs.clear();
    // This point belonged to the old second item, whose action 3 opens a document. The click after
    // it meets the new item, whose action 7 does nothing.
    ClickAt(5, 25);
    ClickAt(5, 5);
    EXPECT_TRUE(started_programs.empty());
}

// The click that switches the page is the page's last: an item of the new page under the
// same point does not take it too.
TEST_F(LauncherPage, NoItemOfTheNewPageTakesTheClickThatSwitchedToIt) {
    // Both items cover (5, 5). The first switches the page, and the second would open first.txt if
    // the click went on through the old page.
    Write("launcher.ini", PageText("", {{0, 0, 20, 10, 5, "hi.bmp", "", "second.ini", "", "click.wav"},
                                        {0, 0, 20, 10, 3, "hi.bmp", "", "first.txt", "", "a.wav"}}));
    // The items under (5, 5) sit at indexes 1 and 2 on purpose. A click loop that carried on at
    // index 1 after the switch would open second.txt, play b.wav and then reach the exit item.
    Write("second.ini", PageText("", {{40, 40, 10, 5, 7, "hi.bmp", "", "none", "", ""},
                                      {0, 0, 20, 10, 3, "hi.bmp", "", "second.txt", "", "b.wav"},
                                      {2, 2, 20, 10, 4, "hi.bmp", "", "", "", "b.wav"}}));
    WriteWholeFile(File("first.txt"), "x");
    WriteWholeFile(File("second.txt"), "x");
    OpenLauncher();
    sounds.clear();
    EXPECT_TRUE(ClickAt(5, 5)) << "the launcher goes on";
    EXPECT_STREQ(Launcher().pagePath, "second.ini");
    EXPECT_TRUE(started_programs.empty()) << "neither page's document was opened";
    EXPECT_EQ(sounds, (std::vector<std::string>{"click.wav"}));
    EXPECT_TRUE(platform::IsWindow(Launcher().window)) << "nor did the new page's exit item take it";
    // The next click is the new page's: its document item and then its exit item.
    EXPECT_FALSE(ClickAt(5, 5));
    ASSERT_EQ(started_programs.size(), 1u);
    EXPECT_EQ(started_programs[0].argv, (std::vector<std::string>{"xdg-open", File("second.txt")}));
}

TEST_F(LauncherPage, ExitDestroysTheWindowAndEndsTheLoop) {
    Write("launcher.ini", PageText("", {{0, 0, 20, 10, 4, "hi.bmp", "", "", "", "click.wav"}}));
    OpenLauncher();
    EXPECT_FALSE(ClickAt(5, 5)) << "the quit message ends the loop";
    EXPECT_FALSE(platform::IsWindow(Launcher().window));
    // Closing the window also empties the page, so no item is left to answer a later message.
    EXPECT_EQ(Launcher().numRollovers, 0);
    EXPECT_EQ(sounds, (std::vector<std::string>{"click.wav"}));
}

// A page of a size no window can have, or no screen can show, makes no window, and the
// program ends with 0 as when its window cannot be made, where it used to wait for messages
// to a window no one sees.
TEST_F(LauncherPage, APageNoWindowCanShowEndsTheProgramWithZero) {
    struct Case {
        const char* width;
        const char* height;
        bool shown;
    } cases[] = {
        {"20000", "20000", false},
        {"100000", "100000", false},
        {"-5", "0", false},
        {"640", "0", false},
        {"0", "480", false},
        {"16385", "16", false},
        {"16", "16385", false},
        {"1", "1", true},
        {"640", "480", true},
        // Past what a screen shows: a 16384 x 16384 page would hold gigabytes for its surface.
        {"16384", "16384", false},
        {"4097", "16", false},
        {"16", "4097", false},
        {"4096", "16", true},
        {"16", "4096", true},
    };
    // The class is registered once, before the loop, since each case creates its window directly
    // and not through OpenLauncher.
    ASSERT_TRUE(launcher::RegisterLauncherClass());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        // State and queued messages outlive a case. Without both calls a message from the window
        // destroyed in the last case could still be waiting in this one.
        launcher::ResetLauncher();
        platform::DiscardMessages();
        Write("launcher.ini", std::string("[BaseInfo]\nwidth=") + c.width + "\nheight=" + c.height + "\n");
        ASSERT_EQ(launcher::CreateLauncherWindow(), c.shown);
        EXPECT_EQ(platform::IsWindow(Launcher().window), c.shown);
        // This asks the platform and not the launcher's state, so a window that was made and then
        // forgotten would show up.
        EXPECT_EQ(platform::FindWindow(launcher::LAUNCHER_CLASS) != nullptr, c.shown);
        if (c.shown) {
            int x = 0, y = 0, w = 0, h = 0;
            platform::GetWindowRect(Launcher().window, &x, &y, &w, &h);
            EXPECT_EQ(std::to_string(w), c.width);
            EXPECT_EQ(std::to_string(h), c.height);
            // The window must go before the next case, where FindWindow may have to find none.
            platform::DestroyWindow(Launcher().window);
        } else {
            // The whole program runs on the same page file. Were it to enter its message loop
            // without a window, this call would not return.
            EXPECT_EQ(launcher::LauncherMain(), 0);
        }
    }
}

}  // namespace

namespace {

TEST_F(LauncherPage, MusicPlaysOnceFromTheFirstPageAndMissingSoundsStaySilent) {
    // The two bad sounds fail in different ways: missing.wav does not exist, and "not a wav.bmp"
    // exists but holds no sound.
    Write("launcher.ini",
          "[BaseInfo]\nnum_rollovers=2\nwidth=64\nheight=48\nMusic=a.wav\n"
          "[RollOver1]\nwidth=20\nheight=10\naction=5\naction_string=second.ini\n"
          "mouseover_sfx=missing.wav\nmouseclick_sfx=click.wav\n"
          "[RollOver2]\nxpos=30\nwidth=20\nheight=10\naction=7\nmouseclick_sfx=not a wav.bmp\n");
    Write("second.ini", "[BaseInfo]\nnum_rollovers=0\nMusic=b.wav\n");
    WriteWholeFile(File("not a wav.bmp"), "BM nothing");
    OpenLauncher();
    EXPECT_EQ(sounds, (std::vector<std::string>{"a.wav"}));
    ASSERT_NE(Launcher().music, nullptr);
    // The status is a set of bits, so the playing bit is masked out and not compared with the
    // whole value.
    EXPECT_TRUE(platform::GetSoundBufferStatus(Launcher().music->Buffer()) & platform::SOUND_STATUS_PLAYING);
    // x 35 lies in the second item, whose click sound cannot be read. The click adds nothing to
    // the list.
    ClickAt(35, 5);
    MoveTo(5, 5);
    EXPECT_EQ(Launcher().hoverItem, 0) << "a silent hover still highlights";
    ClickAt(5, 5);
    EXPECT_STREQ(Launcher().pagePath, "second.ini");
    EXPECT_EQ(sounds, (std::vector<std::string>{"a.wav", "click.wav"})) << "the next page's music is not played";
}

TEST_F(LauncherPage, AltSlashAsksForTheAboutBox) {
    Write("launcher.ini", "[BaseInfo]\nnum_rollovers=0\nwidth=64\nheight=48\n");
    OpenLauncher();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    // The event goes straight into SDL's queue, so it has to carry the id of the launcher's window
    // itself.
    e.key.windowID = SDL_GetWindowID(platform::GetSdlWindow(Launcher().window));
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_SLASH;
    e.key.keysym.mod = KMOD_LALT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    // The capture must start before Pump, which handles the key and prints the text.
    // GetCapturedStderr ends it, so the second half needs a capture of its own.
    testing::internal::CaptureStderr();
    Pump();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("About: Launcher Version 1.0"), std::string::npos);
    // SDL_PushEvent copies the event, so the same one can be changed and pushed again. Only the
    // modifier differs.
    e.key.keysym.mod = KMOD_NONE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    testing::internal::CaptureStderr();
    Pump();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the key alone is no shortcut";
}

}  // namespace
