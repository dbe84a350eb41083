// Windows of the process: named classes with a window procedure, created on the queue's
// thread. A window asked for with `native` gets an SDL window (hidden until shown) on which
// the render-driver plug-in may open its GL display.
#pragma once
#include <cstdint>
#include "platform/messages.h"

namespace platform {

using WindowProc = intptr_t (*)(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);

constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr uint32_t WS_EX_TOPMOST = 0x00000008u;
constexpr uint32_t WS_EX_TRANSPARENT = 0x00000020u;

// The largest side of a window shown on the desktop: the largest surface the drawing layer
// makes for what it shows.
constexpr int MAX_WINDOW_SIDE = 16384;

struct WindowDesc {
    const char* className = nullptr;
    const char* title = "";
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    Window owner = nullptr;
    bool native = false;  // needs a real display window (GL capable when possible)
    // With WS_CHILD (and no WS_POPUP) the window lives in this window's client area;
    // otherwise it becomes the owner.
    Window parent = nullptr;
    int id = 0;
    // Top-level windows: shown on the desktop as a borderless window with the pixels drawn
    // into it (window_input.h).
    bool presented = false;
};

bool RegisterWindowClass(const char* className, WindowProc proc);
bool UnregisterWindowClass(const char* className);
bool IsWindowClassRegistered(const char* className);

Window CreateWindow(const WindowDesc& desc);
void DestroyWindow(Window window);
bool IsWindow(Window window);
Window FindWindow(const char* className);

// System commands (wParam of WM_SYSCOMMAND; its low four bits are the system's own).
constexpr uintptr_t SC_CLOSE = 0xF060;
constexpr uintptr_t SC_KEYMENU = 0xF100;

intptr_t SendMessage(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// What a window does with a message its procedure leaves alone. The system keys: Alt+F4
// posts SC_CLOSE to the top-level window; Alt or F10 released with no other key pressed
// since it went down, and an Alt+character (WM_SYSCHAR), send it SC_KEYMENU. SC_CLOSE
// sends WM_CLOSE, which destroys the window; SC_KEYMENU enters the menu loop
// (WM_ENTERMENULOOP), which ends at once (WM_EXITMENULOOP): the platform has no menus.
intptr_t DefWindowProc(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Replaces the window's procedure and returns the one it had (null for no window or no
// procedure); the new one may pass messages on to the old.
WindowProc SetWindowProc(Window window, WindowProc proc);

void ShowWindow(Window window, bool visible);
bool IsWindowVisible(Window window);
void SetWindowPos(Window window, int x, int y, int width, int height);
void GetWindowRect(Window window, int* x, int* y, int* width, int* height);
void SetWindowTopMost(Window window, bool topMost);
void BringWindowToFront(Window window);
void SetFocus(Window window);
Window GetFocus();

// The process's application window, as the support library made or found it; the
// render-driver plug-in opens its display on it.
void SetApplicationWindow(Window window);
Window GetApplicationWindow();

// Size of the primary display, or 640 x 480 when there is none.
void GetScreenSize(int* width, int* height);

// True when a display is available for native windows (SDL video initialised).
bool HasDisplay();

}  // namespace platform
