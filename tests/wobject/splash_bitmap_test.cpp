// The splash's blend over the captured desktop, the bitmaps it and the skins are made of,
// the desktop capture from an X server, and the splash painted again when uncovered there.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen_capture.h"
#include "wobject/wobject_bitmap.h"
#include "wobject/wobject_splash.h"
#include "wobject_fixture.h"
#include "x_server.h"

namespace {

struct BlendCase {
    uint8_t p, s, a;
    int row, i;
    uint8_t expected;
};

TEST(SplashBlend, MaskValuesAndTheDither) {
    const BlendCase cases[] = {
        // Mask 0 leaves the captured byte, plus the dither (p mod 4) + (row mod 2) + (i mod 2).
        {7, 100, 0, 1, 1, 105},
        {4, 100, 0, 0, 0, 100},
        {6, 100, 0, 0, 1, 103},
        // Mask 255 gives (s + 255 p) / 256: p or one less before the dither.
        {200, 0, 255, 0, 0, 199},
        {200, 255, 255, 0, 0, 200},
        {201, 0, 255, 1, 0, 200 + 1 + 1},
        // Mask 128 halves.
        {200, 100, 128, 0, 0, 150},
        // Picture 255 under mask 255 gives 254 or 255 and never wraps.
        {255, 0, 255, 0, 0, 254},
        {255, 255, 255, 1, 1, 255},
        {255, 0, 255, 1, 1, 254},
        // The dither is dropped when it would pass 255.
        {3, 254, 0, 0, 0, 254},
        {1, 254, 0, 0, 0, 255},
        // Exactly 256 is past 255 too: no black speck where the sum would wrap to 0.
        {2, 254, 0, 0, 0, 254},
        {1, 255, 0, 0, 0, 255},
        {0, 255, 0, 1, 0, 255},
        {0, 254, 0, 1, 1, 254},
    };
    for (const BlendCase& c : cases)
        EXPECT_EQ(BlendSplashByte(c.p, c.s, c.a, c.row, c.i), c.expected)
            << int(c.p) << " " << int(c.s) << " " << int(c.a) << " row " << c.row << " i " << c.i;
}

// Reads what a bitmap holds by drawing it into a window.
std::vector<platform::Colour> BitmapPixels(const WObjectBitmap& bitmap) {
    TestWindow window(0, 0, bitmap.width, bitmap.height);
    platform::DeviceContext dc = platform::GetWindowDC(window.window);
    bitmap.Draw(dc, 0, 0, bitmap.width, bitmap.height);
    platform::ReleaseDC(window.window, dc);
    std::vector<platform::Colour> pixels;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) pixels.push_back(window.Pixel(x, y));
    return pixels;
}

TEST(Splash, OddSizesKeepThePictureAndEveryRowLinesUp) {
    // Widths that are not a multiple of 4 have padded device rows; the odd height would
    // shrink a rectangle made of half sizes.
    for (auto [w, h] : {std::pair{13, 7}, std::pair{10, 5}, std::pair{16, 9}}) {
        auto picture = MakeImage24(w, h, [](int x, int y) {
            return Bgr{uint8_t(x * 17 + y), uint8_t(y * 29 + 3), uint8_t(200 - x * 5 - y)};
        });
        auto mask = GreyImage(w, h, [](int x, int y) { return uint8_t((x * 37 + y * 71) % 256); });
        std::vector<uint8_t> p(picture->pixels, picture->pixels + size_t(w) * size_t(h) * 3);
        std::vector<uint8_t> a(mask->pixels, mask->pixels + size_t(w) * size_t(h));
        WObjectSplash splash(picture.get(), mask.get());
        ASSERT_TRUE(splash.IsOk()) << w << "x" << h;
        EXPECT_EQ(splash.rect.right - splash.rect.left, w);
        EXPECT_EQ(splash.rect.bottom - splash.rect.top, h);
        int sw = 0, sh = 0;
        platform::GetScreenSize(&sw, &sh);
        EXPECT_EQ(splash.rect.left, sw / 2 - w / 2);
        EXPECT_EQ(splash.rect.top, sh / 2 - h / 2);
        ASSERT_EQ(splash.picture->width, w);
        ASSERT_EQ(splash.picture->height, h);
        // Without an X desktop the capture is black: s = 0 everywhere.
        std::vector<platform::Colour> shown = BitmapPixels(*splash.picture);
        for (int i = 0; i < w * h; ++i) {
            int row = i / w;
            platform::Colour expected = platform::MakeColour(BlendSplashByte(p[i * 3 + 2], 0, a[i], row, i),
                                                             BlendSplashByte(p[i * 3 + 1], 0, a[i], row, i),
                                                             BlendSplashByte(p[i * 3], 0, a[i], row, i));
            ASSERT_EQ(shown[i], expected) << w << "x" << h << " pixel " << i;
        }
    }
}

TEST(Splash, AMaskOfAnotherSizeIsScaledToThePicture) {
    auto picture = SolidImage24(12, 8, {0, 0, 255});
    auto mask = GreyImage(3, 2, [](int, int) { return 255; });
    WObjectSplash splash(picture.get(), mask.get());
    ASSERT_TRUE(splash.IsOk());
    EXPECT_EQ(mask->width, 12);
    EXPECT_EQ(mask->height, 8);
    EXPECT_EQ(BitmapPixels(*splash.picture)[0], platform::MakeColour(254, 0, 0));
}

TEST(Splash, WithoutAMaskOrAPictureItIsInert) {
    auto picture = SolidImage24(8, 8, {1, 2, 3});
    auto mask = GreyImage(8, 8, [](int, int) { return 9; });
    Image broken(0, 0, PIXEL_RGB888);
    struct Case {
        Image* picture;
        Image* mask;
    } cases[] = {{picture.get(), nullptr}, {nullptr, mask.get()}, {&broken, mask.get()}, {picture.get(), &broken}};
    for (const Case& c : cases) {
        WObjectSplash splash(c.picture, c.mask);
        EXPECT_EQ(splash.status, WOBJECT_FAILED);
        splash.Show();
        EXPECT_EQ(VisibleSplashWindow(), nullptr);
        EXPECT_FALSE(splash.window && platform::IsWindowVisible(splash.window));
    }
}

TEST(Splash, ShowingPaintsTheBlendedPictureIntoItsWindow) {
    auto picture = SolidImage24(9, 5, {40, 80, 120});
    auto mask = GreyImage(9, 5, [](int x, int) { return x < 4 ? 0 : 255; });
    WObjectSplash splash(picture.get(), mask.get());
    ASSERT_TRUE(splash.IsOk());
    splash.Show();
    EXPECT_TRUE(platform::IsWindowVisible(splash.window));
    EXPECT_EQ(VisibleSplashWindow(), splash.window);
    int x, y, w, h;
    platform::GetWindowRect(splash.window, &x, &y, &w, &h);
    EXPECT_EQ(x, splash.rect.left);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 5);
    platform::Bitmap surface = platform::GetWindowSurface(splash.window);
    // Under mask 0 only the dither shows over the black capture; under 255 the picture.
    EXPECT_EQ(platform::GetBitmapPixel(surface, 0, 0), platform::MakeColour(0, 0, 0));
    EXPECT_EQ(platform::GetBitmapPixel(surface, 8, 0), platform::MakeColour(119, 79, 39));
    splash.Hide();
    EXPECT_FALSE(platform::IsWindowVisible(splash.window));
    EXPECT_EQ(VisibleSplashWindow(), nullptr);
}

std::unique_ptr<Image> TilePattern() {
    return MakeImage24(64, 32, [](int x, int y) { return Bgr{uint8_t(x * 3), uint8_t(y * 7), 99}; });
}

TEST(Bitmap, DrawTilesFromTheTopLeftAndClipsAtTheRightAndBottom) {
    auto image = TilePattern();
    WObjectBitmap bitmap(image.get());
    ASSERT_TRUE(bitmap.IsOk());
    const platform::Colour marker = platform::MakeColour(1, 2, 3);
    TestWindow window(0, 0, 120, 70);
    window.Fill(marker);
    platform::DeviceContext dc = platform::GetWindowDC(window.window);
    bitmap.Draw(dc, 10, 10, 110, 60);
    platform::ReleaseDC(window.window, dc);
    // Four copies: 64 x 32 and 36 x 32 above, 64 x 18 and 36 x 18 below.
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 120; ++x) {
            bool inside = x >= 10 && x < 110 && y >= 10 && y < 60;
            int bx = (x - 10) % 64, by = (y - 10) % 32;
            platform::Colour expected = inside ? platform::MakeColour(99, uint8_t(by * 7), uint8_t(bx * 3)) : marker;
            ASSERT_EQ(window.Pixel(x, y), expected) << x << "," << y;
        }
}

TEST(Bitmap, EmptyAndMissingPicturesMakeNoBitmapAndDrawNothing) {
    Image empty;
    ASSERT_TRUE(empty.IsUsable()) << "an empty image is a valid image";
    WObjectBitmap fromEmpty(&empty);
    EXPECT_EQ(fromEmpty.status, WOBJECT_FAILED);
    WObjectBitmap fromNothing(nullptr);
    EXPECT_EQ(fromNothing.status, WOBJECT_FAILED);
    TestWindow window(0, 0, 20, 20);
    window.Fill(platform::MakeColour(5, 5, 5));
    platform::DeviceContext dc = platform::GetWindowDC(window.window);
    fromEmpty.Draw(dc, 0, 0, 20, 20);  // would never advance with a zero-sized tile
    platform::ReleaseDC(window.window, dc);
    EXPECT_EQ(window.Pixel(10, 10), platform::MakeColour(5, 5, 5));
}

TEST(Bitmap, AnotherFormatIsConvertedOnACloneAndUpdateNeedsTheSameSize) {
    auto image = SolidImage32(6, 3, {10, 20, 30}, 77);
    WObjectBitmap bitmap(image.get());
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(image->format, PIXEL_ARGB8888) << "the caller's image is left alone";
    EXPECT_EQ(BitmapPixels(bitmap)[0], platform::MakeColour(30, 20, 10));
    auto other = SolidImage24(7, 3, {1, 1, 1});
    EXPECT_EQ(bitmap.Update(nullptr, other.get()), 0);
    auto same = SolidImage32(6, 3, {50, 60, 70}, 0);
    EXPECT_EQ(bitmap.Update(nullptr, same.get()), 1);
    EXPECT_EQ(same->format, PIXEL_RGB888) << "Update converts in place";
    EXPECT_EQ(BitmapPixels(bitmap)[17], platform::MakeColour(70, 60, 50));
}

TEST(ScreenCapture, ReadsTheRootWindowAndTurnsAnXErrorIntoAFailedCapture) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    std::vector<uint8_t> bgr(16 * 8 * 3, 0xAA);
    EXPECT_EQ(platform::CaptureRootArea(server.display.c_str(), 4, 4, 16, 8, bgr.data(), 16 * 3), platform::CAPTURE_OK);
    // The bare root of this server is black.
    EXPECT_EQ(bgr[0], 0);
    EXPECT_EQ(bgr.back(), 0);
    // More than the screen holds: the server refuses, the process goes on.
    std::vector<uint8_t> large(400 * 300 * 3);
    platform::CaptureStatus status =
        platform::CaptureRootArea(server.display.c_str(), 0, 0, 400, 300, large.data(), 400 * 3);
    EXPECT_EQ(status, platform::CAPTURE_FAILED);
    EXPECT_STREQ(platform::CaptureStatusText(status), "capture failed");
    EXPECT_EQ(platform::CaptureRootArea(server.display.c_str(), 0, 0, 8, 8, bgr.data(), 8 * 3), platform::CAPTURE_OK)
        << "the next capture works again";
    EXPECT_EQ(platform::CaptureRootArea(":999", 0, 0, 8, 8, bgr.data(), 8 * 3), platform::CAPTURE_NO_DISPLAY);
}

}  // namespace

namespace {

// Pumps the messages until the screen shows `colour` all over the rectangle (the blend's
// dither a few steps off), or the time is up.
bool ScreenShows(const XServer& server, const WObjectSplash& splash, Bgr colour) {
    const int w = splash.rect.right - splash.rect.left, h = splash.rect.bottom - splash.rect.top;
    std::vector<uint8_t> bgr(size_t(w) * size_t(h) * 3);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        PumpMessages();
        if (platform::CaptureRootArea(server.display.c_str(), splash.rect.left, splash.rect.top, w, h, bgr.data(),
                                      w * 3) == platform::CAPTURE_OK) {
            size_t off = 0;
            for (size_t i = 0; i < bgr.size(); i += 3)
                off += std::abs(bgr[i] - colour.b) > 6 || std::abs(bgr[i + 1] - colour.g) > 6 ||
                       std::abs(bgr[i + 2] - colour.r) > 6;
            if (off == 0) return true;
        }
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

// A window the X server shows again after another covered it is painted again.
TEST(Splash, UncoveredItIsPaintedAgain) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    OnXServer x(server);
    const Bgr blue{200, 40, 10}, green{30, 180, 60};
    auto full = GreyImage(60, 40, [](int, int) { return 255; });
    auto picture = SolidImage24(60, 40, blue);
    auto coverPicture = SolidImage24(60, 40, green);
    {
        WObjectSplash splash(picture.get(), full.get());
        ASSERT_TRUE(splash.IsOk());
        splash.Show();
        ASSERT_TRUE(ScreenShows(server, splash, blue)) << "shown";
        WObjectSplash cover(coverPicture.get(), full.get());
        ASSERT_TRUE(cover.IsOk());
        ASSERT_EQ(cover.rect.left, splash.rect.left);
        cover.Show();
        ASSERT_TRUE(ScreenShows(server, splash, green)) << "covered";
        cover.Hide();
        EXPECT_TRUE(ScreenShows(server, splash, blue)) << "uncovered";
        // Hidden and shown again.
        splash.Hide();
        PumpMessages();
        cover.Show();
        ASSERT_TRUE(ScreenShows(server, splash, green));
        cover.Hide();
        splash.Show();
        EXPECT_TRUE(ScreenShows(server, splash, blue)) << "shown again";
    }
}

// A block read from the screen into a surface whose edge cuts it is read from where each of
// its pixels lands: the part cut off is not read, and the rest is not shifted.
TEST(ScreenCapture, ABlockCutByTheDestinationsEdgeReadsTheScreenWhereItLands) {
    XServer server;
    ASSERT_TRUE(server.Running()) << "Xvfb is needed (scripts/deps.sh installs it)";
    OnXServer x(server);
    auto full = GreyImage(60, 40, [](int, int) { return 255; });
    auto picture = MakeImage24(60, 40, [](int px, int py) {
        return Bgr{uint8_t(px * 4), uint8_t(py * 6), uint8_t(255 - px * 3 - py)};
    });
    WObjectSplash splash(picture.get(), full.get());
    ASSERT_TRUE(splash.IsOk());
    splash.Show();
    // Once the screen shows the picture's corner, it holds still.
    const int left = splash.rect.left, top = splash.rect.top;
    std::vector<uint8_t> screen(size_t(60) * 40 * 3);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        PumpMessages();
        if (platform::CaptureRootArea(server.display.c_str(), left, top, 60, 40, screen.data(), 60 * 3) ==
                platform::CAPTURE_OK &&
            screen[size_t(39 * 60 + 59) * 3 + 1] > 200)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "the picture never showed";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    platform::DeviceContext display = platform::CreateDisplayDC();
    platform::DeviceContext memory = platform::CreateCompatibleDC(display);
    platform::Bitmap bitmap = platform::CreateCompatibleBitmap(40, 30);
    platform::SelectBitmap(memory, bitmap);
    // The block's first 5 columns and 3 rows lie left of and above the bitmap.
    EXPECT_TRUE(platform::BitBlt(memory, -5, -3, 40, 30, display, left + 10, top + 6, platform::SRCCOPY));
    int wrong = 0;
    for (int y = 0; y < 27; ++y)
        for (int xx = 0; xx < 35; ++xx) {
            const uint8_t* p = &screen[(size_t(y + 9) * 60 + size_t(xx + 15)) * 3];
            const platform::Colour expected = platform::MakeColour(p[2], p[1], p[0]);
            const platform::Colour got = platform::GetBitmapPixel(bitmap, xx, y);
            if (got != expected && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << xx << "," << y << " is " << std::hex << got << ", the screen there shows "
                              << expected;
        }
    EXPECT_EQ(wrong, 0);
    platform::SelectBitmap(memory, nullptr);
    platform::DeleteBitmap(bitmap);
    platform::DeleteDC(memory);
    platform::DeleteDC(display);
}
