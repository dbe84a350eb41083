// For the render-driver plug-in only: the SDL window behind a native window.
#pragma once
#include <SDL.h>
#include "platform/window.h"

namespace platform {
SDL_Window* GetSdlWindow(Window window);
}
