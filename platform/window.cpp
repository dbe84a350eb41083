#include "platform/window.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/cursor.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/internal.h"
#include "platform/sdl_window.h"
#include "platform/window_input.h"
#include "platform/window_record.h"

namespace platform {

namespace {

std::map<std::string, WindowProc>& Classes() {
    static std::map<std::string, WindowProc> classes;
    return classes;
}

std::vector<Window>& Windows() {
    static std::vector<Window> windows;
    return windows;
}

Window focus_window = nullptr;
Window application_window = nullptr;
// The Alt or F10 key that went down with no other key after it: its release enters the menu.
uint8_t menu_key = 0;

SDL_Window* MakeSdlWindow(const WindowDesc& desc) {
    if (!detail::EnsureSdl(SDL_INIT_VIDEO)) return nullptr;
    // GL attributes must be set before the window exists, so the plug-in can open its
    // context on it later.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    int w = std::max(desc.width, 1), h = std::max(desc.height, 1);
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (desc.exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    SDL_Window* window =
        SDL_CreateWindow(desc.title ? desc.title : "", desc.x, desc.y, w, h, flags | SDL_WINDOW_OPENGL);
    // A display without GL (the dummy video driver) still gets a window.
    if (!window) window = SDL_CreateWindow(desc.title ? desc.title : "", desc.x, desc.y, w, h, flags);
    return window;
}

// A borderless desktop window showing a presented window's pixels; none without a display.
SDL_Window* MakePresentedWindow(Window window) {
    if (!detail::EnsureSdl(SDL_INIT_VIDEO)) return nullptr;
    // The pixels are copied into the window's own surface; a GL renderer behind it would
    // only cost a context per window.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
    if (window->exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    return SDL_CreateWindow("", window->x, window->y, std::max(window->width, 1), std::max(window->height, 1), flags);
}

}  // namespace

bool RegisterWindowClass(const char* className, WindowProc proc) {
    if (!className || !proc) return false;
    auto [it, inserted] = Classes().emplace(className, proc);
    return inserted;
}

bool UnregisterWindowClass(const char* className) {
    if (!className) return false;
    return Classes().erase(className) > 0;
}

bool IsWindowClassRegistered(const char* className) { return className && Classes().count(className) > 0; }

Window CreateWindow(const WindowDesc& desc) {
    if (!desc.className) return nullptr;
    auto cls = Classes().find(desc.className);
    if (cls == Classes().end()) return nullptr;
    // A window shown on the desktop needs a surface of its size.
    const bool topLevel = !(desc.style & WS_CHILD) || (desc.style & WS_POPUP);
    if (desc.presented && topLevel &&
        (desc.width < 1 || desc.height < 1 || desc.width > MAX_WINDOW_SIDE || desc.height > MAX_WINDOW_SIDE))
        return nullptr;
    auto* record = new WindowRecord;
    record->className = desc.className;
    record->proc = cls->second;
    record->owner = desc.owner;
    record->x = desc.x;
    record->y = desc.y;
    record->width = desc.width;
    record->height = desc.height;
    record->style = desc.style;
    record->exStyle = desc.exStyle;
    record->id = desc.id;
    record->presented = desc.presented;
    // A child lives in its parent's client area; a window with WS_POPUP is top-level even
    // when it names a parent, which then owns it.
    if ((desc.style & WS_CHILD) && !(desc.style & WS_POPUP) && IsWindow(desc.parent))
        record->parent = desc.parent;
    else if (desc.parent && !record->owner)
        record->owner = desc.parent;
    if (desc.native) {
        record->sdl = MakeSdlWindow(desc);
        if (!record->sdl) {
            delete record;
            return nullptr;
        }
    }
    Windows().push_back(record);
    if (record->proc(record, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(record);
        return nullptr;
    }
    if (desc.style & WS_VISIBLE) ShowWindow(record, true);
    return record;
}

bool IsWindow(Window window) {
    auto& list = Windows();
    return window && std::find(list.begin(), list.end(), window) != list.end();
}

void DestroyWindow(Window window) {
    if (!IsWindow(window)) return;
    // Owned windows go first, as they would with their owner.
    for (Window other : std::vector<Window>(Windows()))
        if (other->owner == window || other->parent == window) DestroyWindow(other);
    window->proc(window, WM_DESTROY, 0, 0);
    auto& list = Windows();
    list.erase(std::find(list.begin(), list.end(), window));
    if (focus_window == window) focus_window = nullptr;
    if (application_window == window) application_window = nullptr;
    detail::ForgetWindowInput(window);
    if (window->sdl) SDL_DestroyWindow(window->sdl);
    DeleteBitmap(window->surface);
    delete window;
}

Window FindWindow(const char* className) {
    if (!className) return nullptr;
    for (Window w : Windows())
        if (w->className == className) return w;
    return nullptr;
}

intptr_t SendMessage(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!IsWindow(window)) return 0;
    return window->proc(window, message, wParam, lParam);
}

intptr_t DefWindowProc(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETCURSOR:
            // The parent may choose the shape for its children; else the arrow every
            // window class of ours has.
            if (IsWindow(window) && window->parent && SendMessage(window->parent, WM_SETCURSOR, wParam, lParam))
                return 1;
            SetCursor(LoadSystemCursor(SystemCursor::ARROW));
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // A menu key held down repeats; any other key makes its release no menu key.
            if (wParam == VK_MENU || wParam == VK_F10) {
                if (!(uintptr_t(lParam) & KEYFLAG_PREVIOUS)) menu_key = uint8_t(wParam);
            } else {
                menu_key = 0;
            }
            if (message == WM_SYSKEYDOWN && wParam == VK_F4 && (uintptr_t(lParam) & KEYFLAG_ALT) && IsWindow(window))
                PostMessage(detail::TopLevelOf(window), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (menu_key && wParam == menu_key) {
                menu_key = 0;
                SendMessage(detail::TopLevelOf(window), WM_SYSCOMMAND, SC_KEYMENU, 0);
            }
            return 0;
        case WM_SYSCHAR: SendMessage(detail::TopLevelOf(window), WM_SYSCOMMAND, SC_KEYMENU, intptr_t(wParam)); return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE: SendMessage(window, WM_CLOSE, 0, 0); break;
                case SC_KEYMENU:
                    SendMessage(window, WM_ENTERMENULOOP, 0, 0);
                    SendMessage(window, WM_EXITMENULOOP, 0, 0);
                    break;
                default: break;
            }
            return 0;
        default: return 0;
    }
}

WindowProc SetWindowProc(Window window, WindowProc proc) {
    if (!IsWindow(window) || !proc) return nullptr;
    WindowProc old = window->proc;
    window->proc = proc;
    return old;
}

void ShowWindow(Window window, bool visible) {
    if (!IsWindow(window)) return;
    if (visible && window->presented && !window->sdl && !window->parent) {
        window->sdl = MakePresentedWindow(window);
        // With a display, a window whose desktop window cannot be made stays hidden.
        if (!window->sdl && HasDisplay()) return;
    }
    window->visible = visible;
    if (window->sdl) {
        if (visible)
            SDL_ShowWindow(window->sdl);
        else
            SDL_HideWindow(window->sdl);
    }
    if (visible) InvalidateWindow(window);
    if (visible && window->presented) detail::PresentWindow(window);
}

bool IsWindowVisible(Window window) { return IsWindow(window) && window->visible; }

void SetWindowPos(Window window, int x, int y, int width, int height) {
    if (!IsWindow(window)) return;
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    if (window->sdl) {
        SDL_SetWindowSize(window->sdl, std::max(width, 1), std::max(height, 1));
        SDL_SetWindowPosition(window->sdl, x, y);
    }
    SendMessage(window, WM_SIZE, 0, intptr_t((uint32_t(height) << 16) | (uint32_t(width) & 0xFFFF)));
    // A moved child uncovers part of its parent, which is drawn again with all it holds.
    InvalidateWindow(window->parent ? window->parent : window);
}

void GetWindowRect(Window window, int* x, int* y, int* width, int* height) {
    int v[4] = {0, 0, 0, 0};
    if (IsWindow(window)) {
        v[0] = window->x;
        v[1] = window->y;
        v[2] = window->width;
        v[3] = window->height;
    }
    if (x) *x = v[0];
    if (y) *y = v[1];
    if (width) *width = v[2];
    if (height) *height = v[3];
}

void SetWindowTopMost(Window window, bool topMost) {
    if (!IsWindow(window)) return;
    if (topMost)
        window->exStyle |= WS_EX_TOPMOST;
    else
        window->exStyle &= ~WS_EX_TOPMOST;
    if (window->sdl) SDL_SetWindowAlwaysOnTop(window->sdl, topMost ? SDL_TRUE : SDL_FALSE);
}

void BringWindowToFront(Window window) {
    if (!IsWindow(window)) return;
    ShowWindow(window, true);
    if (window->sdl) SDL_RaiseWindow(window->sdl);
}

void SetFocus(Window window) {
    if (!IsWindow(window)) return;
    Window old = focus_window;
    focus_window = window;
    if (old != window) SendMessage(window, WM_SETFOCUS, 0, 0);
}

Window GetFocus() { return focus_window; }

void GetScreenSize(int* width, int* height) {
    int w = 640, h = 480;
    if (HasDisplay()) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            w = mode.w;
            h = mode.h;
        }
    }
    if (width) *width = w;
    if (height) *height = h;
}

void SetApplicationWindow(Window window) { application_window = window; }

Window GetApplicationWindow() { return IsWindow(application_window) ? application_window : nullptr; }

bool HasDisplay() { return detail::EnsureSdl(SDL_INIT_VIDEO); }

namespace detail {
std::vector<Window>& WindowList() { return Windows(); }
}  // namespace detail

SDL_Window* GetSdlWindow(Window window) { return IsWindow(window) ? window->sdl : nullptr; }

}  // namespace platform
