/*
 * Runs popup menus made of icon buttons, from building the window and stacking the icons to
 * closing when activation leaves. Each constructor hands its frame to Build, which registers the
 * popup in a shared list once its window exists; Add then grows the content that ShowAt sizes the
 * window to. The openedFrom and openedBy links tie a popup to its opener, and the window procedure
 * consults openedFrom through StaysInMenu before a loss of activation leads to Close.
 */
#include "wobject/wobject_popup.h"

#include <algorithm>
#include <vector>

#include "platform/window_input.h"
#include "wobject/wobject_bitmap.h"
#include "wobject/wobject_icon.h"

namespace {

// Holds borrowed pointers. Build adds a popup only after its window was created and the destructor
// takes it out, so a popup that failed to build is not listed and a null window matches no entry.
std::vector<WObjectPopup*>& LivePopups() {
    static std::vector<WObjectPopup*> popups;
    return popups;
}

WObjectPopup* PopupOfWindow(platform::Window window) {
    for (WObjectPopup* p : LivePopups())
        if (p->window == window) return p;
    return nullptr;
}

// Activation moving into a popup opened from this one (or back to the one that opened
// it) stays inside the same menu, which stays open.
bool StaysInMenu(WObjectPopup* popup) {
    // If A opened B and B opened C, activation going from A to C passes because C's chain of
    // openers reaches A, and going back from C to A passes by the second test. No active popup, or
    // this popup itself being active, gives false.
    WObjectPopup* now = PopupOfWindow(platform::GetActiveWindow());
    return now && now != popup && (popup->Opened(now) || now->Opened(popup));
}

}  // namespace

void ForgetOpeningIcon(const WObjectIcon* icon) {
    for (WObjectPopup* p : LivePopups())
        if (p->openedBy == icon) p->openedBy = nullptr;
}

WObjectPopup::WObjectPopup(WObjectFrame9* frame) {
    frame9 = frame;
    vertical = 1;
    Build(frame && frame->IsOk(), frame ? frame->Insets() : WObjectInsets{});
}

WObjectPopup::WObjectPopup(WObjectStripV* strip) {
    stripV = strip;
    vertical = 1;
    Build(strip && strip->IsOk(), strip ? strip->Insets() : WObjectInsets{});
}

WObjectPopup::WObjectPopup(WObjectStripH* strip) {
    stripH = strip;
    horizontal = 1;
    Build(strip && strip->IsOk(), strip ? strip->Insets() : WObjectInsets{});
}

// Every early return leaves a failure status, on which Add, ShowAt and Hide do nothing. The 64 by
// 64 size is only a start: ShowAt sets both position and size.
void WObjectPopup::Build(bool frameOk, const WObjectInsets& frameInsets) {
    status = WOBJECT_FAILED;
    if (!GetLibraryInstance()) {
        status = WOBJECT_NO_LIBRARY;
        return;
    }
    if (!frameOk) return;
    insets = frameInsets;
    platform::WindowDesc desc;
    desc.className = WOBJECT_POPUP_CLASS;
    desc.style = platform::WS_POPUP | platform::WS_CLIPSIBLINGS;
    desc.exStyle = platform::WS_EX_TOPMOST;
    desc.x = desc.y = WOBJECT_PARKED_POSITION;
    desc.width = desc.height = 64;
    desc.presented = true;
    window = platform::CreateWindow(desc);
    if (!window) return;
    platform::SetWindowUserData(window, this);
    LivePopups().push_back(this);
    status = WOBJECT_OK;
}

// Leaves the live list and clears the openedFrom links pointing here, so Opened and Close cannot
// follow them to a deleted popup. Items and icons are owned; the frame or strip is not deleted and
// must last as long as PaintFrame can run.
WObjectPopup::~WObjectPopup() {
    auto& live = LivePopups();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (WObjectPopup* p : live)
        if (p->openedFrom == this) p->openedFrom = nullptr;
    while (head) {
        WObjectPopupItem* item = head;
        head = item->next;
        delete item->icon;
        delete item;
    }
    if (window) platform::DestroyWindow(window);
}

int WObjectPopup::AddIcon(Image* n, Image* h, Image* p, Image* d, WObjectPopup* cascade, const char* text) {
    return Add(n, h, p, d, false, 0, 0, cascade, text);
}

int WObjectPopup::AddIcon(Image* n, Image* h, Image* p, Image* d, intptr_t value1, intptr_t value2,
                          WObjectPopup* cascade, const char* text) {
    return Add(n, h, p, d, true, value1, value2, cascade, text);
}

// Places the icon after the content so far: with insets.top 4 and two icons of height 20 in a
// vertical popup, contentHeight is 40 and the third gets top 44. On failure it returns 0 and
// leaves the list, sizes and counter as they were.
int WObjectPopup::Add(Image* n, Image* h, Image* p, Image* d, bool hasValues, intptr_t value1, intptr_t value2,
                      WObjectPopup* cascade, const char* text) {
    if (status != WOBJECT_OK || !n || !n->IsUsable()) return 0;
    int32_t index = counter + 1;
    if (WOBJECT_POPUP_COMMAND_BASE + uint32_t(index) > WOBJECT_POPUP_COMMAND_LAST) return 0;
    WObjectRect r;
    if (vertical) {
        r.left = insets.left;
        r.top = insets.top + contentHeight;
    } else {
        r.left = insets.left + contentWidth;
        r.top = insets.top;
    }
    r.right = r.left + n->width;
    r.bottom = r.top + n->height;
    auto* icon = new WObjectIcon(n, h, p, d, window, window, WOBJECT_POPUP_COMMAND_BASE + uint32_t(index), r, text,
                                 this, cascade);
    if (!icon->IsOk()) {
        delete icon;
        return 0;
    }
    // Advanced only once the icon exists and not lowered by RemoveIcon, so a failed attempt uses
    // up no index and a removed index is not given out again.
    counter = index;
    if (vertical) {
        if (count == 0) contentWidth = n->width;
        contentHeight += n->height;
    } else {
        if (count == 0) contentHeight = n->height;
        contentWidth += n->width;
    }
    auto* item = new WObjectPopupItem;
    item->index = index;
    item->icon = icon;
    item->hasValues = hasValues;
    item->values[0] = value1;
    item->values[1] = value2;
    if (tail)
        tail->next = item;
    else
        head = item;
    tail = item;
    ++count;
    return index;
}

void WObjectPopup::RemoveIcon(int32_t index) {
    WObjectPopupItem* previous = nullptr;
    for (WObjectPopupItem* item = head; item; previous = item, item = item->next) {
        if (item->index != index) continue;
        if (previous)
            previous->next = item->next;
        else
            head = item->next;
        // Add appends through tail, so removing the last item must move it back, to null if the
        // list is now empty.
        if (tail == item) tail = previous;
        --count;
        delete item->icon;
        delete item;
        return;
    }
}

WObjectIcon* WObjectPopup::IconAt(int32_t index) const {
    for (WObjectPopupItem* item = head; item; item = item->next)
        if (item->index == index) return item->icon;
    return nullptr;
}

void WObjectPopup::ShowAt(int x, int y) {
    if (status != WOBJECT_OK) return;
    platform::SetWindowPos(window, x, y, insets.left + insets.right + contentWidth,
                           insets.top + insets.bottom + contentHeight);
    platform::ShowWindow(window, true);
    // Shown as the desktop shows a window: in front and active.
    platform::SetForegroundWindow(window);
    platform::InvalidateWindow(window);
    platform::UpdateWindow(window);
}

void WObjectPopup::ShowAt(int x, int y, WObjectPopup* from) {
    // The link has to be set before showing: SetForegroundWindow takes activation from the opener,
    // whose handler closes it unless StaysInMenu finds this link.
    openedFrom = from;
    ShowAt(x, y);
}

void WObjectPopup::ShowAt(int x, int y, WObjectIcon* by) {
    openedBy = by;
    ShowAt(x, y);
}

void WObjectPopup::Hide() {
    if (status != WOBJECT_OK || !vertical) return;
    platform::ShowWindow(window, false);
}

// Resets the icon that opened this popup and, if vertical, hides its opener too. Hide does nothing
// for a horizontal popup, which stays on screen while its links are dropped and its cascades
// closed. Those are found by walking a copy of the live list, so a change to the list during a
// nested Close does not disturb the loop.
void WObjectPopup::Close() {
    Hide();
    if (openedFrom) {
        if (vertical) openedFrom->Hide();
        openedFrom = nullptr;
    }
    if (openedBy) {
        openedBy->DropCapture();
        openedBy->SetState(ICON_NORMAL);
        openedBy = nullptr;
    }
    // Cascades opened from here go with it.
    for (WObjectPopup* p : std::vector<WObjectPopup*>(LivePopups()))
        if (p->openedFrom == this) p->Close();
}

bool WObjectPopup::Opened(const WObjectPopup* other) const {
    // Starts at the opener of other, not at other itself; a null other gives false.
    for (const WObjectPopup* p = other ? other->openedFrom : nullptr; p; p = p->openedFrom)
        if (p == this) return true;
    return false;
}

void WObjectPopup::PaintFrame(platform::DeviceContext dc) const {
    int w, h;
    platform::GetClientSize(window, &w, &h);
    if (frame9) frame9->Draw(dc, 0, 0, w, h);
    if (stripV) stripV->Draw(dc, 0, 0, w, h);
    if (stripH) stripH->Draw(dc, 0, 0, w, h);
}

intptr_t PopupWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    using namespace platform;
    auto* popup = static_cast<WObjectPopup*>(GetWindowUserData(window));
    // Item indices start at 1, hence the + 1. These bounds match the limit in Add, so every icon's
    // command is swallowed here before the switch.
    if (message >= WOBJECT_POPUP_COMMAND_BASE + 1 && message <= WOBJECT_POPUP_COMMAND_LAST) return 0;
    switch (message) {
        case WM_CREATE: return 0;
        case WM_ACTIVATE:
            if (popup && (wParam & 0xFFFF) == WA_INACTIVE && !StaysInMenu(popup)) popup->Close();
            return 0;
        // A zero wParam means the whole application lost activation, so no other popup of the menu
        // can have gained it and StaysInMenu is not asked.
        case WM_ACTIVATEAPP:
            if (popup && !wParam) popup->Close();
            return 0;
        case WM_NCACTIVATE:
            if (popup && !wParam && !StaysInMenu(popup)) popup->Close();
            // Returning nonzero lets the activation change go ahead.
            return 1;
        case WM_ERASEBKGND:
            if (popup) popup->PaintFrame(reinterpret_cast<DeviceContext>(wParam));
            return 1;
        case WM_PAINT: EndPaint(window, BeginPaint(window)); return 0;
        default: return DefWindowProc(window, message, wParam, lParam);
    }
}
