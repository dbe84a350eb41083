#include "platform/internal.h"

#include <cstdlib>

namespace platform::detail {

bool EnsureSdl(uint32_t subsystems) {
    static bool hintsSet = false;
    if (!hintsSet) {
        // The game draws its own pointer and owns the whole keyboard.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        hintsSet = true;
    }
    uint32_t missing = subsystems & ~SDL_WasInit(subsystems);
    if (missing == 0) return true;
    return SDL_InitSubSystem(missing) == 0;
}

}  // namespace platform::detail
