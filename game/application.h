// The application main of `game`: start-up, the front-end state loop and shut-down.
#pragma once

struct SystemInfo;

// 0 after a normal end and when another copy already runs; 1 after a failed start-up, so
// that whoever started the program can tell.
int RunApplication(SystemInfo* info);

// A message-pumping wait; a WM_QUIT taken here is consumed and ends the wait.
void WaitSeconds(int seconds);

// The splash picture and its grey mask (the mask's value is the picture's opacity).
constexpr const char* SPLASH_PICTURE_FILE = "menu.dat/splashe.jpg";
constexpr const char* SPLASH_MASK_FILE = "menu.dat/splasha.jpg";

// The plug-in start-up loads.
constexpr const char* RENDER_DRIVER_FILE = "direct3d.dll";
