// The launcher's window: a borderless window the size of the page, centred in the work
// area, that paints the page and answers the mouse over its hot spots.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace launcher {

constexpr const char* LAUNCHER_TITLE = "Launcher";  // string 103
constexpr const char* LAUNCHER_CLASS = "LAUNCHER";  // string 109
constexpr const char* FIRST_PAGE = "./launcher.ini";
constexpr uint32_t COMMAND_ABOUT = 104;
constexpr uint32_t COMMAND_CLOSE = 105;
// The largest page side the window is made for: more than any screen shows, and a page
// past it would only ask for a surface of gigabytes.
constexpr int32_t PAGE_MAX_SIDE = 4096;

bool RegisterLauncherClass();
// Loads the first page, makes, centres and shows the window and starts the music. False
// when the window cannot be made (a page without a size, or one past PAGE_MAX_SIDE).
bool CreateLauncherWindow();
void CenterWindowInWorkArea(platform::Window window, platform::Window over, int32_t width, int32_t height);
intptr_t LauncherWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The launcher's keyboard shortcuts: Alt+'/' and Alt+'?' (the same key) ask for the About
// box. True when the message was turned into a command.
bool TranslateLauncherAccelerator(const platform::Message& message);

// Hands every waiting message to the window, without waiting; false once the quit message
// was taken (its exit code in *exitCode).
bool PumpLauncherMessages(int32_t* exitCode);
// The longest the launcher waits for a message before it looks at its started programs
// and the quit signals again.
constexpr uint32_t LAUNCHER_TURN_MS = 50;
// Messages until the quit message, reaping the programs started that have ended on every
// turn; a quit signal closes the window. The quit message's exit code.
int32_t RunLauncherLoop();
// The program: window, then the loop; its exit code.
int32_t LauncherMain();

}  // namespace launcher
