// The process's hidden application window, which holds the shared palette and the dither
// setting, and the library's utility windows.
#pragma once
#include <cstdint>
#include "platform/window.h"

enum AppWindowMessage : uint32_t {
    WM_GETSHAREDPALETTE = platform::WM_USER + 317,
    WM_DITHERMODE = platform::WM_USER + 318,
};

// The cached application window, found or made on first use; null when it cannot be made.
platform::Window GetAppWindow();
const char* GetAppWindowClassName();
const char* GetUtilityClassNameA();
const char* GetUtilityClassNameB();

uint8_t* GetSharedPalette();
void SetSharedPalette(const uint8_t* palette);
int32_t GetDitherMode();
void SetDitherMode(int32_t mode);
void SetAppWindowMode(int32_t mode);

platform::Window CreateUtilityWindowPair();
platform::Window CreateTopMostUtilityWindow();
// Handles messages until five idle turns have passed (not called by the system).
void RunUtilityMessagePump();
void DestroyUtilityWindows();
