/*
 * Runs a push button as a small state machine driven by its window's messages. The window's user
 * data leads from a message to the icon; IconProc turns mouse events into SetState calls, and
 * SetState repaints and posts the resulting notice. Mouse capture is the means of noticing that
 * the pointer has left, so the captured flag and the hot state normally change together. The two
 * window procedures differ only in that the popup one also opens and closes the cascade.
 */
#include "wobject/wobject_icon.h"

#include "platform/window_input.h"
#include "wobject/wobject_bitmap.h"
#include "wobject/wobject_popup.h"

namespace {

constexpr const char* DEFAULT_ICON_TEXT = "Ready";
// Grown around a cascade popup: the cursor may cross this gap on its way into it.
constexpr int CASCADE_MARGIN = 3;
// Advances with each window creation attempt, even one that fails.
int next_icon_id = 54000;

WObjectIcon* IconOf(platform::Window window) { return static_cast<WObjectIcon*>(platform::GetWindowUserData(window)); }

bool CursorOver(platform::Window window) {
    int x, y;
    platform::GetCursorPos(&x, &y);
    // Asks which window is topmost at the cursor, so an icon covered by another window at that
    // point does not count as hovered.
    return platform::WindowFromPoint(x, y) == window;
}

void ShowCascade(WObjectIcon* icon) {
    if (!icon->cascade) return;
    int l, t, r, b;
    platform::GetWindowScreenRect(icon->window, &l, &t, &r, &b);
    icon->cascade->ShowAt(r, t, icon->popup);
}

void HideCascadeUnlessEntered(WObjectIcon* icon) {
    if (!icon->cascade || !icon->cascade->window) return;
    int x, y, l, t, r, b;
    platform::GetCursorPos(&x, &y);
    platform::GetWindowScreenRect(icon->cascade->window, &l, &t, &r, &b);
    // The right and bottom limits are exclusive: for a cascade spanning 100 to 200 across, x from
    // 97 to 202 keeps it open and 203 hides it.
    bool inside =
        x >= l - CASCADE_MARGIN && x < r + CASCADE_MARGIN && y >= t - CASCADE_MARGIN && y < b + CASCADE_MARGIN;
    if (!inside) icon->cascade->Hide();
}

intptr_t IconProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam, bool inPopup) {
    using namespace platform;
    WObjectIcon* icon = IconOf(window);
    // The user data is set only after CreateWindow returns and is cleared before destruction, so
    // messages sent in those phases arrive here without an icon.
    if (!icon) return message < 30 ? 0 : DefWindowProc(window, message, wParam, lParam);
    switch (message) {
        case WM_MOUSEMOVE:
            if (!icon->captured) {
                // With capture, moves outside the window still arrive here, which is how the
                // branch below gets to see the pointer leave.
                SetCapture(window);
                icon->captured = 1;
                icon->SetState(ICON_HOT);
                if (inPopup) ShowCascade(icon);
            } else if (!CursorOver(window)) {
                icon->DropCapture();
                // If the button was held down, this already posts ICON_RELEASED_ELSEWHERE:
                // dragging off the icon cancels the press without waiting for the button to come
                // up.
                icon->SetState(ICON_NORMAL);
                if (inPopup) HideCascadeUnlessEntered(icon);
            }
            return 0;
        case WM_LBUTTONDOWN: icon->SetState(ICON_PRESSED); return 0;
        case WM_LBUTTONUP:
            if (CursorOver(window)) {
                // Going from pressed to hot is what makes a click. If no press came before,
                // SetState posts nothing.
                icon->SetState(ICON_HOT);
            } else {
                icon->DropCapture();
                icon->SetState(ICON_NORMAL);
            }
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK: icon->DropCapture(); return SendMessage(icon->parent, message, wParam, lParam);
        case WM_ACTIVATE:
        case WM_ACTIVATEAPP:
            // Only losing activation is passed to the parent; the low 16 bits of WM_ACTIVATE's
            // wParam tell which way it went.
            if ((message == WM_ACTIVATE && (wParam & 0xFFFF) == WA_INACTIVE) ||
                (message == WM_ACTIVATEAPP && !wParam)) {
                icon->DropCapture();
                return SendMessage(icon->parent, message, wParam, lParam);
            }
            return 0;
        case WM_SETCURSOR:
            if (!icon->cursor) return DefWindowProc(window, message, wParam, lParam);
            platform::SetCursor(icon->cursor);
            return 1;
        // Only marks the window as painted. The picture is drawn in WM_ERASEBKGND, which
        // BeginPaint sends when the background needs erasing.
        case WM_PAINT: EndPaint(window, BeginPaint(window)); return 0;
        case WM_ERASEBKGND: {
            int w, h;
            GetClientSize(window, &w, &h);
            icon->Paint(reinterpret_cast<DeviceContext>(wParam), w, h);
            return 1;
        }
        default:
            if (message < 30) return 0;
            return DefWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

intptr_t IconWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return IconProc(window, message, wParam, lParam, false);
}

intptr_t IconPopupWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return IconProc(window, message, wParam, lParam, true);
}

WObjectIcon::WObjectIcon(Image* n, Image* h, Image* p, Image* d, platform::Window parentWindow,
                         platform::Window notifyWindow, uint32_t commandMessage, const WObjectRect& r, const char* t) {
    Build(n, h, p, d, parentWindow, notifyWindow, commandMessage, r, t, nullptr, nullptr);
}

WObjectIcon::WObjectIcon(Image* n, Image* h, Image* p, Image* d, platform::Window parentWindow,
                         platform::Window notifyWindow, uint32_t commandMessage, const WObjectRect& r, const char* t,
                         WObjectPopup* ownerPopup, WObjectPopup* cascadePopup) {
    Build(n, h, p, d, parentWindow, notifyWindow, commandMessage, r, t, ownerPopup, cascadePopup);
}

void WObjectIcon::Build(Image* n, Image* h, Image* p, Image* d, platform::Window parentWindow,
                        platform::Window notifyWindow, uint32_t commandMessage, const WObjectRect& r, const char* t,
                        WObjectPopup* ownerPopup, WObjectPopup* cascadePopup) {
    status = WOBJECT_FAILED;
    if (!GetLibraryInstance()) {
        status = WOBJECT_NO_LIBRARY;
        return;
    }
    // The other three images are optional, but a command of 0 is refused.
    if (!n || !parentWindow || !notifyWindow || !commandMessage) return;
    parent = parentWindow;
    notify = notifyWindow;
    command = commandMessage;
    rect = r;
    popup = ownerPopup;
    cascade = cascadePopup;
    text = t ? t : DEFAULT_ICON_TEXT;
    Image* images[4] = {n, h, p, d};
    WObjectBitmap** slots[4] = {&normal, &hot, &pressed, &disabled};
    for (int i = 0; i < 4; ++i) {
        if (!images[i]) continue;
        *slots[i] = new WObjectBitmap(images[i]);
        // Bitmaps made so far stay in their members, and the destructor deletes them.
        if (!(*slots[i])->IsOk()) return;
    }
    platform::WindowDesc desc;
    // Having either a popup or a cascade selects the popup class.
    desc.className = (popup || cascade) ? WOBJECT_ICON_POPUP_CLASS : WOBJECT_ICON_CLASS;
    desc.style = platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_CLIPSIBLINGS;
    desc.x = rect.left;
    desc.y = rect.top;
    desc.width = rect.right - rect.left;
    desc.height = rect.bottom - rect.top;
    desc.parent = parent;
    desc.id = next_icon_id++;
    window = platform::CreateWindow(desc);
    if (!window) return;
    platform::SetWindowUserData(window, this);
    status = WOBJECT_OK;
}

WObjectIcon::~WObjectIcon() {
    // The window would otherwise go on handing messages to a freed object.
    if (window) {
        platform::SetWindowUserData(window, nullptr);
        DropCapture();
        platform::DestroyWindow(window);
    }
    ForgetOpeningIcon(this);
    delete normal;
    delete hot;
    delete pressed;
    delete disabled;
}

void WObjectIcon::DropCapture() {
    // Another window may have taken the capture meanwhile, and it must not lose it here. The flag
    // is cleared regardless, so the next move can capture again.
    if (captured && platform::GetCapture() == window) platform::ReleaseCapture();
    captured = 0;
}

void WObjectIcon::SetState(int32_t newState) {
    // While the icon is disabled, any request becomes ICON_DISABLED, so mouse messages can neither
    // change its look nor post a notice.
    if (!enabled) newState = ICON_DISABLED;
    if (newState < ICON_DISABLED || newState > ICON_PRESSED || newState == state) return;
    int32_t old = state;
    state = newState;
    platform::InvalidateWindow(window);
    platform::UpdateWindow(window);
    intptr_t notice = -1;
    if (newState == ICON_PRESSED)
        notice = ICON_PRESSED_NOTICE;
    else if (old == ICON_PRESSED)
        notice = newState == ICON_HOT ? ICON_CLICKED : ICON_RELEASED_ELSEWHERE;
    // From pressed (3), going to hot (2) posts 2, a click, and going to normal (1) or disabled (0)
    // posts 0; entering pressed posts 1. Other changes only repaint. The message carries the
    // icon's address and is handled later, so a receiver that uses it needs the icon to be still
    // alive.
    if (notice >= 0) platform::PostMessage(notify, command, reinterpret_cast<uintptr_t>(this), notice);
}

void WObjectIcon::SetEnabled(int flag) {
    int32_t value = flag ? 1 : 0;
    if (value == enabled) return;
    // Must be set before SetState, which would otherwise turn the re-enabling request back into
    // ICON_DISABLED.
    enabled = value;
    if (enabled)
        SetState(captured ? ICON_HOT : ICON_NORMAL);
    else
        SetState(ICON_DISABLED);
}

void WObjectIcon::Move(const WObjectRect& newRect) {
    rect = newRect;
    platform::SetWindowPos(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    platform::UpdateWindow(window);
}

void WObjectIcon::Paint(platform::DeviceContext dc, int width, int height) const {
    const WObjectBitmap* shown = normal;
    switch (state) {
        case ICON_DISABLED:
            if (disabled) shown = disabled;
            break;
        case ICON_HOT:
            if (hot) shown = hot;
            break;
        // Falls back to the hot picture before the normal one, so a skin without a pressed image
        // still looks hovered while held down.
        case ICON_PRESSED: shown = pressed ? pressed : (hot ? hot : normal); break;
        default: break;
    }
    if (shown) shown->Draw(dc, 0, 0, width, height);
}
