// A borderless top-most window stacking icon buttons inside a frame; it closes itself when
// it loses activation. An icon in it may open a further popup while hovered (cascading).
#pragma once
#include <cstdint>

#include "support/image.h"
#include "wobject/wobject.h"
#include "wobject/wobject_frames.h"

class WObjectIcon;

constexpr const char* WOBJECT_POPUP_CLASS = "WObjectPopupClass";
// The command message of item n is this + n.
constexpr uint32_t WOBJECT_POPUP_COMMAND_BASE = platform::WM_USER + 100;
constexpr uint32_t WOBJECT_POPUP_COMMAND_LAST = 2047;

struct WObjectPopupItem {
    int32_t index = 0;
    WObjectIcon* icon = nullptr;
    bool hasValues = false;
    intptr_t values[2] = {0, 0};
    WObjectPopupItem* next = nullptr;
};

class WObjectPopup : public WObject {
public:
    explicit WObjectPopup(WObjectFrame9* frame);
    explicit WObjectPopup(WObjectStripV* strip);
    explicit WObjectPopup(WObjectStripH* strip);
    ~WObjectPopup() override;
    WObjectPopup(const WObjectPopup&) = delete;
    WObjectPopup& operator=(const WObjectPopup&) = delete;

    // The new item's index (from 1), 0 when the icon could not be made.
    int AddIcon(Image* normal, Image* hot, Image* pressed, Image* disabled, WObjectPopup* cascade, const char* text);
    int AddIcon(Image* normal, Image* hot, Image* pressed, Image* disabled, intptr_t value1, intptr_t value2,
                WObjectPopup* cascade, const char* text);
    void RemoveIcon(int32_t index);
    WObjectIcon* IconAt(int32_t index) const;

    void ShowAt(int x, int y);
    void ShowAt(int x, int y, WObjectPopup* openedFrom);
    void ShowAt(int x, int y, WObjectIcon* openedBy);
    void Hide();
    void Close();
    void PaintFrame(platform::DeviceContext dc) const;
    // Whether `other` was opened from this popup, directly or through further popups.
    bool Opened(const WObjectPopup* other) const;

    WObjectPopupItem* head = nullptr;
    WObjectPopupItem* tail = nullptr;
    int32_t count = 0;
    int32_t counter = 0;
    WObjectInsets insets;
    int32_t contentWidth = 0;
    int32_t contentHeight = 0;
    int32_t horizontal = 0;
    int32_t vertical = 0;
    WObjectFrame9* frame9 = nullptr;
    WObjectStripV* stripV = nullptr;
    WObjectStripH* stripH = nullptr;
    WObjectPopup* openedFrom = nullptr;
    WObjectIcon* openedBy = nullptr;
    platform::Window window = nullptr;

private:
    void Build(bool frameOk, const WObjectInsets& frameInsets);
    int Add(Image* normal, Image* hot, Image* pressed, Image* disabled, bool hasValues, intptr_t value1,
            intptr_t value2, WObjectPopup* cascade, const char* text);
};

intptr_t PopupWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// An icon going away is forgotten by every popup it opened.
void ForgetOpeningIcon(const WObjectIcon* icon);
