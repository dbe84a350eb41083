// The launcher: the start window of the game's folder.
#include "launcher/launcher_window.h"

int main() { return launcher::LauncherMain(); }
