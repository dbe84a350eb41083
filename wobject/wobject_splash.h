// The loading picture: blended at construction through a grey mask over the desktop area
// it will cover, then shown as an ordinary borderless window.
#pragma once
#include <cstdint>

#include "platform/drawing.h"
#include "support/image.h"
#include "wobject/wobject.h"

class WObjectBitmap;

constexpr const char* WOBJECT_SPLASH_CLASS = "WObjectSplashClass";

struct WObjectRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class WObjectSplash : public WObject {
public:
    // Both images stay the caller's; they are converted in place (the picture to 24-bit,
    // the mask to 8-bit grey at the picture's size).
    WObjectSplash(Image* picture, Image* mask);
    ~WObjectSplash() override;
    WObjectSplash(const WObjectSplash&) = delete;
    WObjectSplash& operator=(const WObjectSplash&) = delete;

    void Show();
    void Hide();
    void PaintBackground(platform::DeviceContext dc);

    WObjectRect rect;
    WObjectBitmap* picture = nullptr;
    platform::Window window = nullptr;
};

intptr_t SplashWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The window of a splash being shown, or null.
platform::Window VisibleSplashWindow();
// One byte of the splash's blend: the captured byte s under the picture byte p with
// opacity a, for pixel i of a row; the dither is added only while it stays below 256.
uint8_t BlendSplashByte(uint8_t p, uint8_t s, uint8_t a, int32_t row, int32_t i);
