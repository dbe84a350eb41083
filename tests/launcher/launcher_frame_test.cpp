// The painted page as the window shows it on the offscreen display: background, inactive
// pictures and the highlighted hot spot; and where the window is centred.
#include "launcher_fixture.h"

#include <SDL.h>

#include <cstdlib>

#include "driver/golden_frame.h"
#include "launcher/launcher_window.h"
#include "platform/sdl_window.h"
#include "platform/window.h"
#include "platform/window_input.h"
#include "tools/lib/picture_codecs.h"

namespace {

using launcher::Launcher;

class LauncherFrame : public LauncherTest {};

// What the display window shows: its SDL surface, as blue-green-red rows.
Frame Shown() {
    Frame frame;
    SDL_Window* display = platform::GetSdlWindow(Launcher().window);
    SDL_Surface* surface = display ? SDL_GetWindowSurface(display) : nullptr;
    if (!surface) {
        ADD_FAILURE() << "the launcher window has no display surface";
        return frame;
    }
    frame.width = surface->w;
    frame.height = surface->h;
    frame.bgr.resize(size_t(frame.width) * size_t(frame.height) * 3);
    SDL_ConvertPixels(frame.width, frame.height, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_BGR24, frame.bgr.data(), frame.width * 3);
    return frame;
}

// Red, green, blue of one shown pixel as 0xRRGGBB.
uint32_t At(const Frame& f, int x, int y) {
    const uint8_t* p = f.At(x, y);
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

TEST_F(LauncherFrame, TheHighlightedHotSpotOverThePage) {
    // A background with a gradient so that a shifted copy shows; a striped highlight.
    content::Picture back(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) back.At(x, y) = {uint8_t(x * 4), uint8_t(y * 5), 120, 255};
    WriteWholeFile(File("back.bmp"), content::EncodeBmp(back));
    content::Picture hi(20, 10, {250, 200, 0, 255});
    for (int x = 0; x < 20; x += 4) hi.FillRect(x, 0, x + 2, 10, content::Colour(1, 1, 1));
    WriteWholeFile(File("hi.bmp"), content::EncodeBmp(hi));
    WriteSolidBmp(File("off.bmp"), 20, 10, {90, 90, 90, 255});
    // Not installed: play is drawn inactive, install is hovered.
    Write("launcher.ini", PageText("SOFTWARE\\Test", {{6, 6, 20, 10, 1, "hi.bmp", "off.bmp", "none", "", ""},
                                                      {6, 20, 20, 10, 2, "hi.bmp", "off.bmp", "none", "", ""},
                                                      {36, 30, 20, 10, 4, "hi.bmp", "", "none", "", ""}}));
    OpenLauncher();
    MoveTo(10, 10);
    Pump();
    Frame frame = Shown();
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    // From the rules: the highlight's stripes in the install rectangle, the inactive grey
    // over play, the background elsewhere (also under the exit item that is not hovered).
    EXPECT_EQ(At(frame, 6, 6), 0xFFFFFFu);
    EXPECT_EQ(At(frame, 8, 15), 0xFAC800u);
    EXPECT_EQ(At(frame, 25, 20), 0x5A5A5Au);
    EXPECT_EQ(At(frame, 5, 5), (5u * 4 << 16) | (5u * 5 << 8) | 120);
    EXPECT_EQ(At(frame, 40, 35), (40u * 4 << 16) | (35u * 5 << 8) | 120);
    EXPECT_EQ(CompareWithGolden("launcher_install_hovered", frame), "");

    // Hovering exit moves the highlight; the install item shows the page again.
    MoveTo(40, 35);
    Pump();
    Frame moved = Shown();
    EXPECT_EQ(At(moved, 8, 15), (8u * 4 << 16) | (15u * 5 << 8) | 120);
    EXPECT_EQ(At(moved, 37, 32), 0xFFFFFFu);
}

// The hovered item that becomes disabled (the installer has run meanwhile) loses its
// highlight at the next paint and shows its inactive picture, and keeps it there.
TEST_F(LauncherFrame, AHoveredItemThatBecomesDisabledShowsItsInactivePicture) {
    WritePagePictures();
    WriteRegistry("");
    Write("launcher.ini", PageText("SOFTWARE\\Test", {{6, 6, 20, 10, 1, "hi.bmp", "off.bmp", "none", "", ""},
                                                      {6, 20, 20, 10, 2, "hi.bmp", "off.bmp", "none", "", ""}}));
    OpenLauncher();
    MoveTo(10, 10);
    Pump();
    ASSERT_EQ(Launcher().hoverItem, 0);
    ASSERT_EQ(At(Shown(), 10, 10), 0xC80000u) << "install highlighted";
    WriteRegistry("\"installed\"=dword:00000001\n");
    MoveTo(40, 40);  // off every item; the message reads the new state
    ASSERT_TRUE(launcher::IsItemDisabled(Launcher().items[0]));
    platform::InvalidateWindow(Launcher().window);
    Pump();
    EXPECT_EQ(Launcher().hoverItem, -1) << "the paint forgot the disabled item";
    EXPECT_EQ(At(Shown(), 10, 10), 0x5A5A5Au) << "install shows inactive";
    EXPECT_EQ(At(Shown(), 10, 24), 0x0A141Eu) << "play is enabled and not hovered: the page";
    platform::InvalidateWindow(Launcher().window);
    Pump();
    EXPECT_EQ(At(Shown(), 10, 10), 0x5A5A5Au) << "and stays so at the next paint";
}

// The window is centred over the desktop or a window, but kept inside the work area (the
// screen): clamped at the left and top, and at the right and bottom as well.
TEST_F(LauncherFrame, CentringKeepsTheWindowInsideTheScreen) {
    Write("launcher.ini", PageText("", {}));
    OpenLauncher();
    int screenW = 0, screenH = 0;
    platform::GetScreenSize(&screenW, &screenH);
    ASSERT_GT(screenW, 300);
    ASSERT_GT(screenH, 300);
    struct Case {
        const char* what;
        int overX, overY;  // a 100 x 100 window the launcher is centred over
        int x, y;          // where the 200 x 150 launcher lands
    } const cases[] = {
        {"in the middle", 200, 200, 150, 175},
        {"past the left and top", -80, -60, 0, 0},
        {"past the right and bottom", screenW - 60, screenH - 40, screenW - 200, screenH - 150},
        {"past the right only", screenW - 60, 200, screenW - 200, 175},
        {"past the bottom only", 200, screenH - 40, 150, screenH - 150},
    };
    ASSERT_TRUE(platform::RegisterWindowClass("CentreOverClass", platform::DefWindowProc));
    platform::WindowDesc desc;
    desc.className = "CentreOverClass";
    desc.style = platform::WS_POPUP;
    desc.width = desc.height = 100;
    platform::Window over = platform::CreateWindow(desc);
    ASSERT_NE(over, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SetWindowPos(over, c.overX, c.overY, 100, 100);
        launcher::CenterWindowInWorkArea(Launcher().window, over, 200, 150);
        int x, y, w, h;
        platform::GetWindowRect(Launcher().window, &x, &y, &w, &h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, 200);
        EXPECT_EQ(h, 150);
    }
    platform::DestroyWindow(over);
    platform::UnregisterWindowClass("CentreOverClass");
    // Over the desktop: the middle of the screen.
    launcher::CenterWindowInWorkArea(Launcher().window, nullptr, 200, 150);
    int x, y;
    platform::GetWindowRect(Launcher().window, &x, &y, nullptr, nullptr);
    EXPECT_EQ(x, (screenW - 200) / 2);
    EXPECT_EQ(y, (screenH - 150) / 2);
}

}  // namespace

namespace {

// The display's picture is lost (another window covered it, or it was hidden and shown
// again): the expose that follows has the page painted again.
TEST_F(LauncherFrame, AnExposedWindowIsPaintedAgain) {
    WritePagePictures();
    Write("launcher.ini", PageText("SOFTWARE\\Test", {{6, 6, 20, 10, 4, "hi.bmp", "off.bmp", "none", "", ""}}));
    OpenLauncher();
    Pump();
    const Frame painted = Shown();
    ASSERT_FALSE(painted.bgr.empty());
    SDL_Window* display = platform::GetSdlWindow(Launcher().window);
    const uint8_t events[] = {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED};
    for (uint8_t what : events) {
        SDL_Surface* surface = SDL_GetWindowSurface(display);
        ASSERT_TRUE(surface);
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        ASSERT_NE(Shown().bgr, painted.bgr);
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(display);
        event.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        Pump();
        EXPECT_EQ(Shown().bgr, painted.bgr) << int(what);
    }
}

// Pictures are drawn clipped to the window whatever size the page gives them: an item far
// larger than any screen is drawn at its first paint, and a later page as large at the
// repaint after its link was clicked, each showing its picture where the window has room.
TEST_F(LauncherFrame, ItemsAndLaterPagesLargerThanAnyScreenAreDrawnClippedToTheWindow) {
    WritePagePictures();
    WriteSolidBmp(File("back2.bmp"), 64, 48, {0, 120, 60, 255});
    WriteRegistry("");
    // The first item does nothing but covers more than any screen; the second leads on.
    Write("launcher.ini", PageText("SOFTWARE\\Test", {{6, 6, 100000, 100000, 0, "hi.bmp", "", "none", "", ""},
                                                      {36, 30, 20, 10, 5, "hi.bmp", "", "page2.ini", "", ""}}));
    std::string page2 = PageText("SOFTWARE\\Test", {{-50000, -50000, 100000, 100000, 0, "hi.bmp", "", "none", "", ""}},
                                 "none", "back2.bmp");
    const std::string firstSize = "width=64\nheight=48\n";
    page2.replace(page2.find(firstSize), firstSize.size(), "width=100000\nheight=100000\n");
    Write("page2.ini", page2);
    OpenLauncher();
    MoveTo(10, 10);
    Pump();
    ASSERT_EQ(Launcher().hoverItem, 0);
    Frame first = Shown();
    ASSERT_EQ(first.width, 64);
    EXPECT_EQ(At(first, 10, 10), 0xC80000u) << "the huge item's picture";
    EXPECT_EQ(At(first, 30, 10), 0x0A141Eu) << "the page past the item's picture";
    ASSERT_TRUE(ClickAt(40, 35));
    EXPECT_STREQ(Launcher().pagePath, "page2.ini");
    platform::InvalidateWindow(Launcher().window);
    Pump();
    Frame second = Shown();
    ASSERT_EQ(second.width, 64) << "the window keeps its size";
    EXPECT_EQ(At(second, 40, 35), 0x00783Cu) << "the later page's background";
    MoveTo(10, 10);
    Pump();
    EXPECT_EQ(At(Shown(), 10, 10), 0x00783Cu) << "the item's picture lies far outside the window";
}

}  // namespace
