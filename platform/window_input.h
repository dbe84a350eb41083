// What windows drawn by the program itself need beyond window.h: the tree of child
// windows, painting, the mouse routed to the window under it (or the one holding the
// capture), activation and timers. Timers run on the platform clock, so tests drive them
// through the clock seam.
#pragma once
#include <cstdint>

#include "platform/drawing.h"
#include "platform/window.h"

namespace platform {

constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_COMPACTING = 0x0041;
constexpr uint32_t WM_NCPAINT = 0x0085;
constexpr uint32_t WM_NCACTIVATE = 0x0086;
constexpr uint32_t WM_NCMOUSEMOVE = 0x00A0;
constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr uint32_t WM_NCRBUTTONDOWN = 0x00A4;
constexpr uint32_t WM_NCMBUTTONDOWN = 0x00A7;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;
// Mouse message wParam: the buttons held.
constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_MBUTTON = 0x0010;

// Mouse message lParam: client x in the low 16 bits, y in the high 16 (both signed).
constexpr intptr_t MakePointParam(int x, int y) {
    return intptr_t(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}
constexpr int PointParamX(intptr_t lParam) { return int16_t(uint16_t(uint32_t(lParam) & 0xFFFF)); }
constexpr int PointParamY(intptr_t lParam) { return int16_t(uint16_t(uint32_t(lParam) >> 16)); }

Window GetParent(Window window);
int GetWindowId(Window window);
void SetWindowUserData(Window window, void* data);
void* GetWindowUserData(Window window);
void GetClientSize(Window window, int* width, int* height);
// The window's rectangle on the screen (right and bottom exclusive).
void GetWindowScreenRect(Window window, int* left, int* top, int* right, int* bottom);
void ClientToScreen(Window window, int* x, int* y);
void ScreenToClient(Window window, int* x, int* y);
// The deepest visible window under a screen point (top-most and most recently raised
// top-level windows first); null over the bare desktop.
Window WindowFromPoint(int x, int y);
// What a top-level window shows (a child draws into its top-level window's surface).
Bitmap GetWindowSurface(Window window);

// Marks the window (and its children) for painting; the paint comes as WM_PAINT when the
// queue is empty, or at once with UpdateWindow.
void InvalidateWindow(Window window);
void UpdateWindow(Window window);
// Inside WM_PAINT: erases the background first (WM_ERASEBKGND with the context as wParam)
// when the window was invalidated.
DeviceContext BeginPaint(Window window);
void EndPaint(Window window, DeviceContext dc);

// The mouse: every mouse message goes to the window holding the capture, else to the
// window under the cursor, in its client coordinates. A button press activates the
// top-level window it lands on.
void SetCapture(Window window);
void ReleaseCapture();
Window GetCapture();
void GetCursorPos(int* x, int* y);
// A mouse event at a screen point, as the desktop reports it (WM_MOUSEMOVE,
// WM_LBUTTONDOWN ... WM_MBUTTONUP); the message is queued for its window.
void SendMouseInput(uint32_t message, int screenX, int screenY);

// Activation among top-level windows: the window losing it gets WM_NCACTIVATE (FALSE) and
// WM_ACTIVATE (WA_INACTIVE, lParam the window gaining it), the new one the same with TRUE
// and WA_ACTIVE.
void SetActiveWindow(Window window);
Window GetActiveWindow();
// Activation plus bringing the window in front of the others.
void SetForegroundWindow(Window window);
// The program loses the desktop's focus: WM_ACTIVATEAPP (FALSE) to every top-level window
// after the active one lost its activation.
void DeactivateApplication();

// A timer posts WM_TIMER (wParam the id) each time `milliseconds` have passed on the
// platform clock, at most one waiting at a time. Setting an existing id restarts it.
bool SetTimer(Window window, uintptr_t id, uint32_t milliseconds);
bool KillTimer(Window window, uintptr_t id);

}  // namespace platform
