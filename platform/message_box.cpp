#include "platform/message_box.h"

#include <cstdio>

#include "platform/internal.h"
#include "platform/window.h"

namespace platform {

void ShowMessageBox(const char* text, const char* title) {
    text = text ? text : "";
    title = title ? title : "";
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
    if (!HasDisplay()) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

}  // namespace platform
