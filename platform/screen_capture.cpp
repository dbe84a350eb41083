/*
 * Copies a rectangle of the X root window into the caller's buffer, over a connection opened and
 * closed within the call. Server errors reach a handler swapped in for the copy, which sets a flag
 * that CaptureRootArea reads afterwards.
 */
#include "platform/screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

#include "platform/internal.h"

namespace platform {

namespace {

// Xlib's default error handler ends the process; during a capture an error only marks the
// capture as failed.
bool capture_error = false;
int NoteCaptureError(Display*, XErrorEvent*) {
    capture_error = true;
    return 0;
}

int MaskShift(unsigned long mask) {
    int shift = 0;
    // The test for zero keeps an empty mask from looping forever. 0xFF0000 gives 16.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

uint8_t Channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    // Narrower channels are stretched to 0..255: with mask 0xF800 the maximum is 31, so 31 gives
    // 255 and 16 gives 131.
    unsigned long value = (pixel & mask) >> MaskShift(mask);
    unsigned long max = mask >> MaskShift(mask);
    return uint8_t(max == 255 ? value : value * 255 / max);
}

}  // namespace

CaptureStatus CaptureRootArea(const char* displayName, int x, int y, int width, int height, uint8_t* bgr, int pitch) {
    // A pitch above width * 3 is allowed; the bytes past each row's pixels are left untouched.
    if (!bgr || width < 1 || height < 1 || pitch < width * 3) return CAPTURE_FAILED;
    Display* display = XOpenDisplay(displayName);
    if (!display) return CAPTURE_NO_DISPLAY;
    capture_error = false;
    XErrorHandler previous = XSetErrorHandler(NoteCaptureError);
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    // Waits until the server has answered everything, so that a late error still meets
    // NoteCaptureError and not the handler put back next.
    XSync(display, False);
    XSetErrorHandler(previous);
    CaptureStatus status = CAPTURE_OK;
    if (!image || capture_error) {
        status = CAPTURE_FAILED;
    } else {
        for (int row = 0; row < height; ++row) {
            uint8_t* out = bgr + size_t(row) * size_t(pitch);
            for (int column = 0; column < width; ++column) {
                unsigned long pixel = XGetPixel(image, column, row);
                out[column * 3 + 0] = Channel(pixel, image->blue_mask);
                out[column * 3 + 1] = Channel(pixel, image->green_mask);
                out[column * 3 + 2] = Channel(pixel, image->red_mask);
            }
        }
    }
    if (image) XDestroyImage(image);
    XCloseDisplay(display);
    return status;
}

const char* CaptureStatusText(CaptureStatus status) {
    switch (status) {
        case CAPTURE_OK: return "";
        case CAPTURE_NO_DISPLAY: return "no display";
        default: return "capture failed";
    }
}

bool DesktopIsX11() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

}  // namespace platform
