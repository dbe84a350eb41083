/*
 * Implements a vertical scroll bar from a frame window holding two icon buttons, a track window
 * and a thumb window. Button presses start a timer and track presses post a batch of step
 * messages; both end in MoveThumb, as does dragging the thumb. MoveThumb limits the position and
 * PlaceParts moves the thumb window to it. All three window procedures reach the one
 * WObjectScrollV through the window's user data, and positions are kept in pixels along the track,
 * not in units of the range.
 */
#include "wobject/wobject_scroll.h"

#include <algorithm>

#include "platform/window_input.h"
#include "wobject/wobject_bitmap.h"
#include "wobject/wobject_icon.h"

namespace {

// Shared by all scroll bars, so each frame window gets an id of its own.
int next_scroll_id = 60000;
constexpr uintptr_t REPEAT_TIMER = 1;

WObjectScrollV* ScrollOf(platform::Window window) {
    return static_cast<WObjectScrollV*>(platform::GetWindowUserData(window));
}

// The owner is attached only after CreateWindow returns, so messages sent during creation find no
// scroll object and go to CommonMessage.
platform::Window MakePart(const char* className, platform::Window parent, uint32_t style, int x, int y, int w, int h,
                          int id, WObjectScrollV* owner) {
    platform::WindowDesc desc;
    desc.className = className;
    desc.style = style;
    desc.x = x;
    desc.y = y;
    desc.width = w;
    desc.height = h;
    desc.parent = parent;
    desc.id = id;
    platform::Window window = platform::CreateWindow(desc);
    platform::SetWindowUserData(window, owner);
    return window;
}

// Takes what the three window procedures leave over. Nothing is drawn for WM_PAINT; the track and
// thumb are drawn in their WM_ERASEBKGND branches.
intptr_t CommonMessage(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    using namespace platform;
    switch (message) {
        case WM_CREATE: return 0;
        case WM_PAINT: EndPaint(window, BeginPaint(window)); return 0;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

WObjectScrollV::WObjectScrollV(const WObjectButtonImages& up, const WObjectButtonImages& down,
                               WObjectStripV* const thumbStrips[4], Image* track, platform::Window parent,
                               const WObjectRect& frameRect, int32_t min, int32_t max, int32_t pageSize,
                               int32_t stepSize) {
    using namespace platform;
    status = WOBJECT_FAILED;
    // The strips are taken before the first early return, so the destructor frees them even when
    // construction fails.
    for (int i = 0; i < 4; ++i) thumbs[i] = thumbStrips ? thumbStrips[i] : nullptr;
    if (!GetLibraryInstance()) {
        status = WOBJECT_NO_LIBRARY;
        return;
    }
    if (!thumbs[0] || !thumbs[0]->IsOk() || !track || !parent) return;
    frame = frameRect;
    minimum = min;
    maximum = max;
    page = pageSize;
    step = stepSize;
    upWidth = up.width;
    upHeight = up.height;
    downWidth = down.width;
    downHeight = down.height;
    trackBitmap = new WObjectBitmap(track);
    if (!trackBitmap->IsOk()) return;
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    frameWindow = MakePart(WOBJECT_SCROLL_CLASS, parent, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, frame.left, frame.top,
                           w, h, next_scroll_id++, this);
    if (!frameWindow) return;
    upButton = new WObjectIcon(up.images[0], up.images[1], up.images[2], up.images[3], frameWindow, frameWindow,
                               SCROLL_UP_COMMAND, WObjectRect{0, 0, upWidth, upHeight}, "Use left button to scroll up");
    downButton = new WObjectIcon(down.images[0], down.images[1], down.images[2], down.images[3], frameWindow,
                                 frameWindow, SCROLL_DOWN_COMMAND, WObjectRect{0, h - downHeight, downWidth, h},
                                 "Use left button to scroll down");
    // A frame too short for both buttons gives a track of length 0 instead of a negative one.
    trackLength = std::max(0, h - downHeight - upHeight);
    trackWindow = MakePart(WOBJECT_SCROLL_AREA_CLASS, frameWindow, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, upHeight,
                           w, trackLength, 0, this);
    // Created hidden and with no height, because its size is known only after ComputeThumb; it is
    // shown after that.
    thumbWindow =
        MakePart(WOBJECT_SCROLL_BAR_CLASS, frameWindow, WS_CHILD | WS_CLIPSIBLINGS, 0, upHeight, w, 0, 0, this);
    if (!upButton->IsOk() || !downButton->IsOk() || !trackWindow || !thumbWindow) return;
    ComputeThumb();
    ShowWindow(thumbWindow, true);
    status = WOBJECT_OK;
}

// Also runs after a failed construction, when any of these members may still be null. The timer is
// stopped first, while the frame window it belongs to still exists.
WObjectScrollV::~WObjectScrollV() {
    StopRepeat();
    delete upButton;
    delete downButton;
    for (WObjectStripV*& strip : thumbs) {
        delete strip;
        strip = nullptr;
    }
    delete trackBitmap;
    if (platform::GetCapture() == thumbWindow) platform::ReleaseCapture();
    // The frame takes the track and thumb windows with it.
    if (frameWindow) platform::DestroyWindow(frameWindow);
}

// Sizes the thumb as page over range: a track of 200, a range of 0 to 100 and a page of 25 give 50
// pixels. A thumb at 180 would then end at 230, so it is pulled back to 150. When minimum equals
// maximum the division is skipped and the old length stays.
void WObjectScrollV::ComputeThumb() {
    if (maximum != minimum) {
        // Widened to 64 bits because the difference of two int32_t limits can overflow 32.
        double ratio = double(page) / double(int64_t(maximum) - int64_t(minimum));
        // A range turned round or a negative page makes no negative thumb.
        ratio = std::clamp(ratio, 0.0, 1.0);
        thumbLength = int32_t(trackLength * ratio);
        if (thumbPosition + thumbLength > trackLength) thumbPosition = std::max(0, trackLength - thumbLength);
    }
    PlaceParts();
}

void WObjectScrollV::PlaceParts() {
    int w = frame.right - frame.left;
    // thumbPosition counts from the top of the track, while the window is placed in the frame,
    // below the up button.
    platform::SetWindowPos(thumbWindow, 0, upHeight + thumbPosition, w, thumbLength);
    platform::UpdateWindow(frameWindow);
}

void WObjectScrollV::SetRange(int32_t min, int32_t max, int32_t pageSize, int32_t stepSize) {
    if (status != WOBJECT_OK) return;
    minimum = min;
    maximum = max;
    page = pageSize;
    step = stepSize;
    ComputeThumb();
}

void WObjectScrollV::Move(const WObjectRect& newFrame) {
    if (status != WOBJECT_OK) return;
    // Taken before trackLength changes, so the thumb keeps its share of the track: position 50 on
    // a track of 200 becomes 25 on one of 100. ComputeThumb then limits and places it.
    double relative = trackLength > 0 ? double(thumbPosition) / trackLength : 0.0;
    frame = newFrame;
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    platform::SetWindowPos(frameWindow, frame.left, frame.top, w, h);
    trackLength = std::max(0, h - downHeight - upHeight);
    platform::SetWindowPos(trackWindow, 0, upHeight, w, trackLength);
    downButton->Move(WObjectRect{0, h - downHeight, downWidth, h});
    thumbPosition = int32_t(relative * trackLength);
    ComputeThumb();
}

// y is relative to the thumb window, and anchor is where on the thumb it was grabbed. At position
// 30 with anchor 5, a y of 12 gives 37. The window moves along, so the next y is measured from the
// new place. An unchanged position during a button repeat means the end of the track was reached,
// and the repeat stops.
void WObjectScrollV::MoveThumb(int32_t y) {
    int32_t position = std::clamp(thumbPosition - anchor + y, 0, std::max(0, trackLength - thumbLength));
    if (position != thumbPosition) {
        thumbPosition = position;
        PlaceParts();
    } else if (timerRunning) {
        StopRepeat();
    }
}

// Compares screen coordinates, so callers convert first. The bottom edge is exclusive: a point at
// b already counts as below.
int WObjectScrollV::HitTest(int screenX, int screenY) const {
    (void)screenX;
    int l, t, r, b;
    platform::GetWindowScreenRect(thumbWindow, &l, &t, &r, &b);
    if (screenY < t) return 1;
    if (screenY >= b) return 2;
    return 0;
}

void WObjectScrollV::StopRepeat() {
    if (timerRunning) platform::KillTimer(frameWindow, REPEAT_TIMER);
    timerRunning = 0;
}

// Returns -1 for messages it does not handle, which ScrollWndProc passes on to CommonMessage.
intptr_t WObjectScrollV::FrameMessage(uint32_t message, uintptr_t, intptr_t lParam) {
    using namespace platform;
    switch (message) {
        case SCROLL_UP_COMMAND:
        case SCROLL_DOWN_COMMAND:
            if (lParam == ICON_PRESSED_NOTICE) {
                direction = message == SCROLL_UP_COMMAND ? -1 : 1;
                repeatCounter = 0;
                timerRunning = 1;
                SetTimer(frameWindow, REPEAT_TIMER, SCROLL_REPEAT_MS);
                // Posted at once so the first step does not wait for the timer.
                PostMessage(frameWindow, WM_TIMER, REPEAT_TIMER, 0);
            } else {
                StopRepeat();
            }
            return 0;
        case WM_TIMER:
            // A WM_TIMER already queued when StopRepeat ran can still arrive and must not move the
            // thumb.
            if (!timerRunning) return 0;
            // Turn 0 steps, turns 1 to 10 only count, and from turn 11 on each turn steps again. A
            // turn posts one message per pixel, so a step of 3 moves the thumb 3 pixels.
            if (repeatCounter < 1 || repeatCounter > SCROLL_REPEAT_PAUSE)
                for (int32_t i = 0; i < step; ++i) PostMessage(frameWindow, SCROLL_STEP_MESSAGE, 0, 0);
            ++repeatCounter;
            return 0;
        case SCROLL_STEP_MESSAGE:
            // With no anchor, MoveThumb takes the direction, -1 or 1, as a plain offset of one
            // pixel.
            anchor = 0;
            MoveThumb(direction);
            return 0;
        case WM_ERASEBKGND: return 1;
        default: return -1;
    }
}

// Moves the thumb by page pixels towards the press, one posted step for each. Steps left over at
// the end of the track change nothing.
void WObjectScrollV::TrackPressed(int screenX, int screenY) {
    int hit = HitTest(screenX, screenY);
    if (hit == 0) return;
    direction = hit == 1 ? -1 : 1;
    for (int32_t i = 0; i < page; ++i) platform::PostMessage(frameWindow, SCROLL_STEP_MESSAGE, 0, 0);
}

void WObjectScrollV::PaintThumb(platform::DeviceContext dc) const {
    // States without a strip of their own fall back to the first, which the constructor requires.
    const WObjectStripV* strip = thumbs[thumbState] ? thumbs[thumbState] : thumbs[0];
    int w, h;
    platform::GetClientSize(thumbWindow, &w, &h);
    if (strip) strip->Draw(dc, 0, 0, w, h);
}

intptr_t ScrollWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WObjectScrollV* scroll = ScrollOf(window);
    if (scroll) {
        intptr_t result = scroll->FrameMessage(message, wParam, lParam);
        if (result != -1) return result;
    }
    return CommonMessage(window, message, wParam, lParam);
}

intptr_t ScrollAreaWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    using namespace platform;
    WObjectScrollV* scroll = ScrollOf(window);
    if (scroll && message == WM_LBUTTONDOWN) {
        int x = PointParamX(lParam), y = PointParamY(lParam);
        ClientToScreen(window, &x, &y);
        scroll->TrackPressed(x, y);
        return 0;
    }
    if (scroll && message == WM_ERASEBKGND) {
        int w, h;
        GetClientSize(window, &w, &h);
        scroll->trackBitmap->Draw(reinterpret_cast<DeviceContext>(wParam), 0, 0, w, h);
        return 1;
    }
    return CommonMessage(window, message, wParam, lParam);
}

intptr_t ScrollBarWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    using namespace platform;
    WObjectScrollV* scroll = ScrollOf(window);
    if (!scroll) return CommonMessage(window, message, wParam, lParam);
    switch (message) {
        case WM_LBUTTONDOWN:
            // Capture keeps the mouse messages coming while the pointer is outside the thumb
            // during a drag.
            SetCapture(window);
            scroll->dragging = 1;
            scroll->anchor = PointParamY(lParam);
            return 0;
        case WM_MOUSEMOVE:
            if (!scroll->dragging) return 0;
            // The button was released without this window getting WM_LBUTTONUP, so the drag ends
            // here instead of following a pointer with no button held.
            if (!(wParam & MK_LBUTTON)) {
                scroll->dragging = 0;
                ReleaseCapture();
                return 0;
            }
            scroll->MoveThumb(PointParamY(lParam));
            return 0;
        case WM_LBUTTONUP:
            scroll->dragging = 0;
            ReleaseCapture();
            return 0;
        case WM_ERASEBKGND: scroll->PaintThumb(reinterpret_cast<DeviceContext>(wParam)); return 1;
        default: return CommonMessage(window, message, wParam, lParam);
    }
}
