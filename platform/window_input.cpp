/*
 * Turns SDL mouse events, invalidation and elapsed time into window messages, and keeps the
 * capture, activation, cursor position, held buttons and timers they depend on. Mouse input goes
 * from RouteWindowEvent to SendMouseInput, which picks a target and posts to the queue; timers and
 * paints are made on demand by NextGeneratedMessage from due times and the needsPaint flag.
 * Activation, erasing and immediate paints are sent directly, so window procedures run in the
 * middle of these functions and can change windows or activation. That is why state is updated
 * before a send and handles are checked again after it.
 */
#include "platform/window_input.h"

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/internal.h"
#include "platform/window_record.h"

namespace platform {

namespace {

struct Timer {
    Window window = nullptr;
    uintptr_t id = 0;
    uint32_t interval = 0;
    // Tick count at which the timer next fires. It wraps with GetTickCount, so it is compared by
    // signed difference, not with a plain less-than.
    uint32_t due = 0;
};

std::vector<Timer>& Timers() {
    static std::vector<Timer> timers;
    return timers;
}

Window capture_window = nullptr;
Window active_window = nullptr;
int cursor_x = 0, cursor_y = 0;
// MK_ bits of the buttons now down, kept across events because each mouse message carries the
// whole set as its wParam.
uintptr_t held_buttons = 0;

// A window flagged visible still counts as hidden while any ancestor is hidden.
bool ShownWithParents(Window window) {
    for (Window w = window; w; w = w->parent)
        if (!w->visible) return false;
    return true;
}

bool Contains(Window window, int screenX, int screenY) {
    int l, t, r, b;
    GetWindowScreenRect(window, &l, &t, &r, &b);
    // Right and bottom are exclusive: a window at x 10 with width 5 covers 10 to 14, so adjoining
    // windows never both claim a point.
    return screenX >= l && screenX < r && screenY >= t && screenY < b;
}

// The deepest shown child under the point, newest child first (children made later lie
// above their older siblings).
Window DeepestChild(Window window, int screenX, int screenY) {
    auto& list = detail::WindowList();
    // The list runs oldest first, so walking it backwards meets the newest sibling first. The
    // caller has already found the point inside the parent, so a part of a child that sticks out
    // of its parent is never hit.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Window child = *it;
        if (child->parent == window && child->visible && Contains(child, screenX, screenY))
            return DeepestChild(child, screenX, screenY);
    }
    return window;
}

// Gives 0 for a message that is no button change, such as WM_MOUSEMOVE, so masking with it leaves
// the held buttons as they are.
uintptr_t ButtonBit(uint32_t message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP: return MK_LBUTTON;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP: return MK_RBUTTON;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP: return MK_MBUTTON;
        default: return 0;
    }
}

bool IsButtonDown(uint32_t message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

Window PresentedWindowOf(uint32_t sdlWindowId) {
    for (Window w : detail::WindowList())
        if (w->presented && w->sdl && SDL_GetWindowID(w->sdl) == sdlWindowId) return w;
    return nullptr;
}

}  // namespace

Window GetParent(Window window) { return IsWindow(window) ? window->parent : nullptr; }
int GetWindowId(Window window) { return IsWindow(window) ? window->id : 0; }

void SetWindowUserData(Window window, void* data) {
    if (IsWindow(window)) window->userData = data;
}

void* GetWindowUserData(Window window) { return IsWindow(window) ? window->userData : nullptr; }

// Windows have no frame here: the client area is the whole window, and its origin is the window's
// corner.
void GetClientSize(Window window, int* width, int* height) { GetWindowRect(window, nullptr, nullptr, width, height); }

// Adds up the offsets from the window to its top-level window. For a child at (10, 20) in a window
// at (100, 50), client point (5, 5) becomes (115, 75). An invalid window leaves the point
// unchanged.
void ClientToScreen(Window window, int* x, int* y) {
    int ox = 0, oy = 0;
    for (Window w = IsWindow(window) ? window : nullptr; w; w = w->parent) {
        ox += w->x;
        oy += w->y;
    }
    if (x) *x += ox;
    if (y) *y += oy;
}

void ScreenToClient(Window window, int* x, int* y) {
    int ox = 0, oy = 0;
    // Converting (0, 0) yields the client origin on the screen, which is then subtracted.
    ClientToScreen(window, &ox, &oy);
    if (x) *x -= ox;
    if (y) *y -= oy;
}

// An invalid window gives an empty rectangle at (0, 0), which contains no point.
void GetWindowScreenRect(Window window, int* left, int* top, int* right, int* bottom) {
    int x = 0, y = 0, w = 0, h = 0;
    if (IsWindow(window)) {
        ClientToScreen(window, &x, &y);
        w = window->width;
        h = window->height;
    }
    if (left) *left = x;
    if (top) *top = y;
    if (right) *right = x + w;
    if (bottom) *bottom = y + h;
}

Window WindowFromPoint(int x, int y) {
    auto& list = detail::WindowList();
    // Top-most windows lie above all others.
    for (int pass = 0; pass < 2; ++pass)
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            Window w = *it;
            bool topMost = (w->exStyle & WS_EX_TOPMOST) != 0;
            // The first pass takes only top-most windows, the second only the others. Children are
            // passed over here, as DeepestChild reaches them through their parent.
            if (w->parent || !w->visible || topMost != (pass == 0)) continue;
            if (Contains(w, x, y)) return DeepestChild(w, x, y);
        }
    return nullptr;
}

// Only sets flags, down through all descendants. A hidden window is marked too, and its paint
// waits until it and its parents are shown.
void InvalidateWindow(Window window) {
    if (!IsWindow(window)) return;
    window->needsPaint = true;
    window->needsErase = true;
    for (Window w : detail::WindowList())
        if (w->parent == window) InvalidateWindow(w);
}

void UpdateWindow(Window window) {
    if (!IsWindow(window) || !ShownWithParents(window)) return;
    if (window->needsPaint) {
        // Cleared before the send, so that an InvalidateWindow made while painting asks for
        // another paint instead of being lost.
        window->needsPaint = false;
        SendMessage(window, WM_PAINT, 0, 0);
    }
    // Walks a copy, since a paint handler may create or destroy windows and so change the list;
    // each handle is checked before use for the same reason.
    for (Window w : std::vector<Window>(detail::WindowList()))
        if (IsWindow(w) && w->parent == window) UpdateWindow(w);
}

DeviceContext BeginPaint(Window window) {
    if (!IsWindow(window)) return nullptr;
    DeviceContext dc = GetWindowDC(window);
    // The erase flag outlives needsPaint, which is cleared when WM_PAINT is handed out, so the
    // background is still erased here, once per invalidation.
    if (window->needsErase) {
        window->needsErase = false;
        SendMessage(window, WM_ERASEBKGND, reinterpret_cast<uintptr_t>(dc), 0);
    }
    return dc;
}

void EndPaint(Window window, DeviceContext dc) { ReleaseDC(window, dc); }

void SetCapture(Window window) {
    // An invalid window is ignored and leaves the present capture in place; only ReleaseCapture
    // ends it.
    if (IsWindow(window)) capture_window = window;
}

void ReleaseCapture() { capture_window = nullptr; }
Window GetCapture() { return IsWindow(capture_window) ? capture_window : nullptr; }

void GetCursorPos(int* x, int* y) {
    if (x) *x = cursor_x;
    if (y) *y = cursor_y;
}

void SendMouseInput(uint32_t message, int screenX, int screenY) {
    cursor_x = screenX;
    cursor_y = screenY;
    // Updated before the message is built, so a press includes its own button and a release does
    // not: with left held (1), pressing right sends 3, and then releasing left sends 2.
    if (IsButtonDown(message))
        held_buttons |= ButtonBit(message);
    else
        held_buttons &= ~ButtonBit(message);
    Window target = GetCapture();
    if (!target) {
        target = WindowFromPoint(screenX, screenY);
        // The window under the pointer chooses its shape first (a window holding the capture
        // keeps the one it has).
        if (target)
            SendMessage(target, WM_SETCURSOR, reinterpret_cast<uintptr_t>(target), HTCLIENT | intptr_t(message) << 16);
    }
    if (!target) return;
    // Activation comes before the press is posted. Its handlers may destroy the target, hence the
    // second check below.
    if (IsButtonDown(message)) SetActiveWindow(detail::TopLevelOf(target));
    if (!IsWindow(target)) return;
    int x = screenX, y = screenY;
    // With the capture held, the pointer can be outside the target, giving negative or oversized
    // client coordinates.
    ScreenToClient(target, &x, &y);
    PostMessage(target, message, held_buttons, MakePointParam(x, y));
}

void SetActiveWindow(Window window) {
    // A child stands for its top-level window; null or an invalid window leaves no window active.
    window = IsWindow(window) ? detail::TopLevelOf(window) : nullptr;
    Window old = IsWindow(active_window) ? active_window : nullptr;
    if (window == old) return;
    // Recorded before any message goes out, so handlers calling GetActiveWindow already see the
    // new window.
    active_window = window;
    if (old) {
        SendMessage(old, WM_NCACTIVATE, 0, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<intptr_t>(window));
    }
    // The losing window's handlers may have changed the activation themselves; the later choice
    // then stands and this window is not told it is active.
    if (window && active_window == window) {
        SendMessage(window, WM_NCACTIVATE, 1, 0);
        SendMessage(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<intptr_t>(old));
    }
}

Window GetActiveWindow() { return IsWindow(active_window) ? active_window : nullptr; }

void SetForegroundWindow(Window window) {
    if (!IsWindow(window)) return;
    Window top = detail::TopLevelOf(window);
    auto& list = detail::WindowList();
    // The end of the list is the top of the stacking order, so moving the window there makes
    // WindowFromPoint find it first among windows of its top-most or ordinary group.
    list.erase(std::find(list.begin(), list.end(), top));
    list.push_back(top);
    // A minimised window is restored first, as bringing it forward would leave it an icon.
    if (top->sdl && (SDL_GetWindowFlags(top->sdl) & SDL_WINDOW_MINIMIZED)) SDL_RestoreWindow(top->sdl);
    BringWindowToFront(top);
    SetActiveWindow(top);
}

void DeactivateApplication() {
    Window old = GetActiveWindow();
    // Cleared first, so handlers see no active window; lParam is 0 below because no window gains
    // the activation.
    active_window = nullptr;
    if (old) {
        SendMessage(old, WM_NCACTIVATE, 0, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    for (Window w : std::vector<Window>(detail::WindowList()))
        if (IsWindow(w) && !w->parent) SendMessage(w, WM_ACTIVATEAPP, 0, 0);
}

bool SetTimer(Window window, uintptr_t id, uint32_t milliseconds) {
    if (!IsWindow(window)) return false;
    uint32_t due = GetTickCount() + milliseconds;
    // A timer is known by window and id together, so a repeated call replaces the interval and
    // starts the wait afresh rather than adding a second timer.
    for (Timer& t : Timers())
        if (t.window == window && t.id == id) {
            t.interval = milliseconds;
            t.due = due;
            return true;
        }
    Timers().push_back(Timer{window, id, milliseconds, due});
    return true;
}

bool KillTimer(Window window, uintptr_t id) {
    auto& timers = Timers();
    auto it =
        std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers.end()) return false;
    timers.erase(it);
    return true;
}

namespace detail {

Window TopLevelOf(Window window) {
    Window w = window;
    while (w && w->parent) w = w->parent;
    return w;
}

// Drops the capture, activation and timers without sending messages. The handle is only compared,
// never dereferenced.
void ForgetWindowInput(Window window) {
    if (capture_window == window) capture_window = nullptr;
    if (active_window == window) active_window = nullptr;
    auto& timers = Timers();
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window; }),
                 timers.end());
}

bool NextGeneratedMessage(Message* message) {
    // Timers and paints come only when nothing else waits, as the desktop makes them.
    uint32_t now = GetTickCount();
    // The signed difference survives the tick counter's wrap: due 0xFFFFFFF0 and now 0x10 differ
    // by 32, so the timer fires.
    for (Timer& t : Timers())
        if (int32_t(now - t.due) >= 0 && IsWindow(t.window)) {
            // Counted from now, not from the old due time, so missed periods merge into one
            // message: interval 100, due 1000, seen at 1350, next due 1450.
            t.due = now + t.interval;
            if (message) *message = Message{t.window, WM_TIMER, t.id, 0, now};
            return true;
        }
    for (Window w : WindowList())
        if (w->needsPaint && ShownWithParents(w)) {
            // Handing out the message uses up the request, even when the caller passes null for
            // it.
            w->needsPaint = false;
            if (message) *message = Message{w, WM_PAINT, 0, 0, now};
            return true;
        }
    return false;
}

// Only looks: no timer is rearmed and no paint request is used up.
bool HasGeneratedMessage() {
    uint32_t now = GetTickCount();
    for (const Timer& t : Timers())
        if (int32_t(now - t.due) >= 0) return true;
    for (Window w : WindowList())
        if (w->needsPaint && ShownWithParents(w)) return true;
    return false;
}

void WindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE: ForgetPointer(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            if (Window window = PresentedWindowOf(event.windowID)) InvalidateWindow(window);
            break;
        default: break;
    }
}

bool RouteWindowEvent(const SDL_Event& event) {
    // Stays 0 for a button other than left, right or middle; over a presented window such an event
    // is still taken, but sends nothing.
    uint32_t message = 0;
    uint32_t id = 0;
    int x = 0, y = 0;
    switch (event.type) {
        case SDL_MOUSEMOTION:
            message = WM_MOUSEMOVE;
            id = event.motion.windowID;
            x = event.motion.x;
            y = event.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (event.button.button == SDL_BUTTON_LEFT)
                message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            else if (event.button.button == SDL_BUTTON_RIGHT)
                message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            else if (event.button.button == SDL_BUTTON_MIDDLE)
                message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            id = event.button.windowID;
            x = event.button.x;
            y = event.button.y;
            break;
        }
        default: return false;
    }
    Window window = PresentedWindowOf(id);
    if (!window) return false;
    // SDL reports positions relative to its window: an event at (15, 8) in a window at (200, 100)
    // is screen point (215, 108).
    if (message) SendMouseInput(message, window->x + x, window->y + y);
    return true;
}

}  // namespace detail

}  // namespace platform
