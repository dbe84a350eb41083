// Reading the desktop's pixels from the X server.
#pragma once
#include <cstdint>

namespace platform {

enum CaptureStatus : int32_t {
    CAPTURE_OK = 0,
    CAPTURE_NO_DISPLAY = 1,  // no X server reachable
    CAPTURE_FAILED = 2,      // the server refused (an area outside the screen, for one)
};

// Copies the root window's area (x, y, width, height) into `bgr`: rows of blue, green,
// red bytes, `pitch` bytes apart, top row first. An X error during the copy is caught and
// reported as CAPTURE_FAILED; it never ends the process. `displayName` null means $DISPLAY.
CaptureStatus CaptureRootArea(const char* displayName, int x, int y, int width, int height, uint8_t* bgr, int pitch);
// "capture failed", "no display" or "".
const char* CaptureStatusText(CaptureStatus status);
// Whether the desktop the program's windows appear on is an X server's.
bool DesktopIsX11();

}  // namespace platform
