// The painted page as the window shows it on the offscreen display: background, inactive
// pictures and the highlighted hot spot.
#include "launcher_fixture.h"

#include <SDL.h>

#include <cstdlib>

#include "driver/golden_frame.h"
#include "launcher/launcher_window.h"
#include "platform/sdl_window.h"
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

}  // namespace
