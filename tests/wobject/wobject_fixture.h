// What the window-object tests share: the library set up once for the whole program, a
// plain top-level window to put widgets in, pictures filled by rule, reading what a window
// shows, and the message pump.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/drawing.h"
#include "platform/messages.h"
#include "platform/window_input.h"
#include "support/image.h"
#include "wobject/wobject.h"

// The test program's application object, which set the library up.
WObjectApp* TestApp();

// A 24-bit picture whose pixel (x, y) is blue, green, red = rule(x, y).
struct Bgr {
    uint8_t b = 0, g = 0, r = 0;
};
std::unique_ptr<Image> MakeImage24(int w, int h, const std::function<Bgr(int, int)>& rule);
std::unique_ptr<Image> SolidImage24(int w, int h, Bgr colour);
// A 32-bit picture: blue, green, red, fourth byte.
std::unique_ptr<Image> SolidImage32(int w, int h, Bgr colour, uint8_t fourth);
std::unique_ptr<Image> GreyImage(int w, int h, const std::function<uint8_t(int, int)>& rule);

// Colour as the drawing layer keeps it, from blue, green, red.
inline platform::Colour ColourOf(Bgr c) { return platform::MakeColour(c.r, c.g, c.b); }

// A shown top-level window (not on the desktop) that records the messages it gets.
class TestWindow {
public:
    TestWindow(int x, int y, int w, int h);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    platform::Colour Pixel(int x, int y) const;
    void Fill(platform::Colour colour);
    // Messages with this id received so far (wParam, lParam).
    std::vector<std::pair<uintptr_t, intptr_t>> Received(uint32_t id) const;
    void ClearReceived();

    platform::Window window = nullptr;
};

// Dispatches waiting messages until none is left (timers only when due).
void PumpMessages();
// Mouse events at screen points, then the pump.
void Mouse(uint32_t message, int x, int y);
