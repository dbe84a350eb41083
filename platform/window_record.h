// What the platform keeps for a window; shared by the window, drawing and window-input
// files only.
#pragma once
#include <SDL.h>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform {

struct BitmapRecord;

struct WindowRecord {
    std::string className;
    WindowProc proc = nullptr;
    SDL_Window* sdl = nullptr;
    Window owner = nullptr;
    Window parent = nullptr;  // set for child windows only; their x and y are client ones
    int x = 0, y = 0, width = 0, height = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int id = 0;
    void* userData = nullptr;
    bool visible = false;
    bool presented = false;           // shown on the desktop as a borderless SDL window
    bool needsPaint = false;          // invalidated, no WM_PAINT handed out yet
    bool needsErase = false;          // invalidated, background not erased yet
    BitmapRecord* surface = nullptr;  // top-level windows only: what the window shows
};

namespace detail {
// Every window, oldest first; top-level windows later in the list lie above earlier ones.
std::vector<Window>& WindowList();
// The top-level window a window belongs to (itself when it is one).
Window TopLevelOf(Window window);
// The top-level window's surface, made or resized to the window's size.
BitmapRecord* SurfaceOf(Window topLevel);
// Copies a presented window's surface to its SDL window.
void PresentWindow(Window topLevel);
void ForgetWindowInput(Window window);
// WM_TIMER of a due timer, else WM_PAINT of a window waiting for one: made only when the
// queue is empty.
bool NextGeneratedMessage(Message* message);
bool HasGeneratedMessage();
// Requests of a second copy of the program (single_instance.cpp).
void PollInstanceRequests();
// Mouse and focus events of presented windows; true when the event was taken.
bool RouteWindowEvent(const SDL_Event& event);
// A presented window the X server shows again (uncovered, mapped, restored): its picture
// there is gone, so it and its children are painted again, as any paint request.
void WindowEvent(const SDL_WindowEvent& event);
}  // namespace detail

}  // namespace platform
