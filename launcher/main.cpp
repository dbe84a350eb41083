// The launcher: the start window of the game's folder.
#include "launcher/launcher_window.h"
#include "platform/messages.h"
#include "platform/system.h"

int main() {
    platform::FailWritesPastTheSizeLimit();
    // A logout or a kill closes the window as Quit does; the launcher ends with 0.
    platform::QuitOnSignals();
    return launcher::LauncherMain();
}
