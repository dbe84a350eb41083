#pragma once

namespace platform {

// An OK message box owned by no window. The text and title are always written to standard
// error as well; a box is shown only when a real display is there, so headless runs and
// tests never block on it.
void ShowMessageBox(const char* text, const char* title);

}  // namespace platform
