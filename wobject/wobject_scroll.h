// A skinned vertical scroll bar: up and down buttons, a track repeating a bitmap and a
// thumb drawn as a vertical strip, sized by the ratio of page to range.
#pragma once
#include <cstdint>

#include "support/image.h"
#include "wobject/wobject.h"
#include "wobject/wobject_frames.h"
#include "wobject/wobject_splash.h"

class WObjectIcon;

constexpr const char* WOBJECT_SCROLL_CLASS = "WObjectScrollVClass";
constexpr const char* WOBJECT_SCROLL_AREA_CLASS = "WObjectScrollAreaVClass";
constexpr const char* WOBJECT_SCROLL_BAR_CLASS = "WObjectScrollBarVClass";

constexpr uint32_t SCROLL_UP_COMMAND = platform::WM_USER + 1;
constexpr uint32_t SCROLL_DOWN_COMMAND = platform::WM_USER + 2;
constexpr uint32_t SCROLL_STEP_MESSAGE = platform::WM_USER + 3;
constexpr uint32_t SCROLL_REPEAT_MS = 10;
// Timer turns that only count after the first step: about 100 ms before the repeat.
constexpr int32_t SCROLL_REPEAT_PAUSE = 10;

// The four images (normal, hot, pressed, disabled; only the first required) and size of a
// button.
struct WObjectButtonImages {
    Image* images[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t width = 0;
    int32_t height = 0;
};

class WObjectScrollV : public WObject {
public:
    // Takes the thumb strips, one per thumb state (the first required); the images stay the
    // caller's.
    WObjectScrollV(const WObjectButtonImages& up, const WObjectButtonImages& down, WObjectStripV* const thumbs[4],
                   Image* track, platform::Window parent, const WObjectRect& frame, int32_t minimum, int32_t maximum,
                   int32_t page, int32_t step);
    ~WObjectScrollV() override;
    WObjectScrollV(const WObjectScrollV&) = delete;
    WObjectScrollV& operator=(const WObjectScrollV&) = delete;

    void SetRange(int32_t minimum, int32_t maximum, int32_t page, int32_t step);
    void Move(const WObjectRect& frame);
    void MoveThumb(int32_t y);
    // 1 above the thumb, 2 below it, 0 on it.
    int HitTest(int screenX, int screenY) const;

    // The strip PaintThumb draws (0-3); no input changes it, so strips 1-3 are never shown.
    int32_t thumbState = 0;
    int32_t dragging = 0;
    int32_t minimum = 0, maximum = 0, page = 0, step = 1;
    int32_t thumbPosition = 0;
    int32_t trackLength = 0;
    int32_t thumbLength = 0;
    WObjectRect frame;
    int32_t anchor = 0;
    WObjectIcon* upButton = nullptr;
    WObjectIcon* downButton = nullptr;
    WObjectStripV* thumbs[4] = {nullptr, nullptr, nullptr, nullptr};
    WObjectBitmap* trackBitmap = nullptr;
    platform::Window frameWindow = nullptr;
    platform::Window trackWindow = nullptr;
    platform::Window thumbWindow = nullptr;
    int32_t timerRunning = 0;
    int32_t repeatCounter = 0;
    int32_t direction = 0;

    // Window procedures' parts.
    intptr_t FrameMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void TrackPressed(int screenX, int screenY);
    void PaintThumb(platform::DeviceContext dc) const;
    void StopRepeat();

private:
    void ComputeThumb();
    void PlaceParts();
    int32_t upHeight = 0, downHeight = 0, upWidth = 0, downWidth = 0;
};

intptr_t ScrollWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t ScrollAreaWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t ScrollBarWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
