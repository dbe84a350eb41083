// The X server going away under the game. Xlib's own handler ends the process through
// exit(), whose handlers then talk to the dead connection (the plug-in's device closes its
// window and context) and never return: the game lingered with its threads spinning. The
// process ends here instead, with the same line and code, and without those handlers.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

#include "platform/internal.h"

namespace platform::detail {

namespace {

int OnDisplayLost(Display* display) {
    const char* name = display ? DisplayString(display) : nullptr;
    std::fprintf(stderr, "X connection to %s broken (explicit kill or server shutdown).\n",
                 name ? name : "the display");
    std::fflush(stderr);
    _exit(1);
}

}  // namespace

void WatchDisplayLoss() { XSetIOErrorHandler(OnDisplayLost); }

}  // namespace platform::detail
