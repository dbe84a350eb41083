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

intptr_t SendMessage(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t DefWindowProc(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);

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
