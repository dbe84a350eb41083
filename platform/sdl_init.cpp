#include "platform/internal.h"

#include <cstdlib>

namespace platform::detail {

namespace {

// SDL would fall back to its headless drivers by itself, and the game would run invisibly on
// a machine without a display. They are used only when SDL_VIDEODRIVER asks for them
// ("evdev" is the dummy display with device input).
bool IsHeadlessDriver(const char* name) {
    return SDL_strcmp(name, "offscreen") == 0 || SDL_strcmp(name, "dummy") == 0 || SDL_strcmp(name, "evdev") == 0;
}

bool Watched(bool started) {
    if (started) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && SDL_strcmp(driver, "x11") == 0) WatchDisplayLoss();
    }
    return started;
}

bool InitVideo(uint32_t subsystems) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return Watched(SDL_InitSubSystem(subsystems) == 0);
    for (int i = 0, n = SDL_GetNumVideoDrivers(); i < n; ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (!name || IsHeadlessDriver(name)) continue;
        // Above an empty SDL_VIDEODRIVER, which SDL would read as "any driver".
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name, SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(subsystems) == 0) return Watched(true);
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_SetError("no display can be opened");
    return false;
}

}  // namespace

bool EnsureSdl(uint32_t subsystems) {
    static bool hintsSet = false;
    if (!hintsSet) {
        // The game draws its own pointer and owns the whole keyboard.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // A click that brings a window the focus is a click like any other (SDL's X11 driver
        // would drop one that comes with the focus, and the launcher's first click after the
        // game gave the focus back would do nothing).
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        hintsSet = true;
    }
    uint32_t missing = subsystems & ~SDL_WasInit(subsystems);
    if (missing == 0) return true;
    if (missing & SDL_INIT_VIDEO) return InitVideo(missing);
    return SDL_InitSubSystem(missing) == 0;
}

}  // namespace platform::detail
