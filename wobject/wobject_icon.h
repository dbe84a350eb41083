// A skinned push button in a window of its own: four state images, mouse tracking with
// capture, presses and clicks posted to a notify window as a command message.
#pragma once
#include <cstdint>
#include <string>

#include "platform/cursor.h"
#include "platform/drawing.h"
#include "support/image.h"
#include "wobject/wobject.h"
#include "wobject/wobject_splash.h"

class WObjectBitmap;
class WObjectPopup;

constexpr const char* WOBJECT_ICON_CLASS = "WObjectIconClass";
constexpr const char* WOBJECT_ICON_POPUP_CLASS = "WObjectIconPopupClass";

enum WObjectIconState : int32_t {
    ICON_DISABLED = 0,
    ICON_NORMAL = 1,
    ICON_HOT = 2,
    ICON_PRESSED = 3,
};

// What the command message's lParam tells the notify window.
enum WObjectIconNotice : intptr_t {
    ICON_RELEASED_ELSEWHERE = 0,
    ICON_PRESSED_NOTICE = 1,
    ICON_CLICKED = 2,
};

class WObjectIcon : public WObject {
public:
    WObjectIcon(Image* normal, Image* hot, Image* pressed, Image* disabled, platform::Window parent,
                platform::Window notify, uint32_t command, const WObjectRect& rect, const char* text);
    // An icon inside a popup (`popup`), optionally opening `cascade` while hovered.
    WObjectIcon(Image* normal, Image* hot, Image* pressed, Image* disabled, platform::Window parent,
                platform::Window notify, uint32_t command, const WObjectRect& rect, const char* text,
                WObjectPopup* popup, WObjectPopup* cascade);
    ~WObjectIcon() override;
    WObjectIcon(const WObjectIcon&) = delete;
    WObjectIcon& operator=(const WObjectIcon&) = delete;

    void SetState(int32_t newState);
    void SetEnabled(int flag);
    void Move(const WObjectRect& newRect);
    void Paint(platform::DeviceContext dc, int width, int height) const;
    // Gives up a held capture (the window stays).
    void DropCapture();

    int32_t state = ICON_NORMAL;
    int32_t captured = 0;
    int32_t enabled = 1;
    WObjectBitmap* normal = nullptr;
    WObjectBitmap* hot = nullptr;
    WObjectBitmap* pressed = nullptr;
    WObjectBitmap* disabled = nullptr;
    uint32_t command = 0;
    std::string text;
    WObjectRect rect;
    WObjectPopup* cascade = nullptr;
    intptr_t cascadeValue = 0;
    WObjectPopup* popup = nullptr;
    platform::Window parent = nullptr;
    platform::Window notify = nullptr;
    platform::Window window = nullptr;
    // The pointer's shape over the icon; null for the default.
    platform::Cursor cursor = nullptr;

private:
    void Build(Image* n, Image* h, Image* p, Image* d, platform::Window parentWindow, platform::Window notifyWindow,
               uint32_t commandMessage, const WObjectRect& r, const char* t, WObjectPopup* ownerPopup,
               WObjectPopup* cascadePopup);
};

intptr_t IconWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t IconPopupWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
