// The pixel formats of an Image, numbered as the program and its render-driver plug-ins
// number them (the number is also the bits per pixel where that is whole). Every format
// stores rows top to bottom, pixels left to right; multi-byte pixels are little-endian.
#pragma once
#include <cstdint>

enum PixelFormat : int32_t {
    PIXEL_INDEXED8 = 8,   // index into the image's own palette
    PIXEL_GRAY8 = 9,      // grey level
    PIXEL_RGB332 = 10,    // red 7-5, green 4-2, blue 1-0
    PIXEL_SHARED8 = 11,   // index into the application window's shared palette (copied)
    PIXEL_XRGB1555 = 14,  // bit 15 always 1, red 14-10, green 9-5, blue 4-0
    PIXEL_ARGB1555 = 15,  // bit 15 alpha (1 opaque), red 14-10, green 9-5, blue 4-0
    PIXEL_RGB565 = 16,    // red 15-11, green 10-5, blue 4-0
    PIXEL_ARGB4444 = 17,  // alpha 15-12, red 11-8, green 7-4, blue 3-0
    PIXEL_RGB888 = 24,    // bytes blue, green, red
    PIXEL_ARGB8888 = 32,  // bytes blue, green, red, alpha (255 opaque)
};
