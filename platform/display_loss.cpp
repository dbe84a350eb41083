// The X server going away under the game. Xlib's own handler ends the process through
// exit(), whose handlers then talk to the dead connection (the plug-in's device closes its
// window and context) and never return: the game lingered with its threads spinning. The
// process ends here instead, with the same line and code, and without those handlers; what
// the program must keep is written first, with no call into X.
#include "platform/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/internal.h"

namespace platform {

namespace {

std::atomic<void (*)()> display_loss_save{nullptr};

int OnDisplayLost(Display* display) {
    const char* name = display ? DisplayString(display) : nullptr;
    std::fprintf(stderr, "X connection to %s broken (explicit kill or server shutdown).\n",
                 name ? name : "the display");
    std::fflush(stderr);
    // One thread writes and ends the process; another whose connection fails meanwhile
    // waits here for that end instead of cutting the writing short.
    static std::mutex ending;
    ending.lock();
    if (void (*save)() = display_loss_save.exchange(nullptr)) save();
    _exit(1);
}

}  // namespace

void SetDisplayLossSave(void (*save)()) { display_loss_save.store(save); }

namespace detail {

void WatchDisplayLoss() { XSetIOErrorHandler(OnDisplayLost); }

}  // namespace detail

}  // namespace platform
