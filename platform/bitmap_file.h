// Bitmaps loaded from ".bmp" files, as the system's loader reads them: device-independent
// files of 1, 4, 8, 16, 24 or 32 bits per pixel (uncompressed, or 16 and 32 bits with
// bit-field masks), bottom-up or top-down, with the 12-byte or a 40- to 124-byte header.
// The result is a screen-compatible bitmap of the drawing layer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/drawing.h"

namespace platform {

// Null for a missing or unreadable file, a compression that is not supported, a size of 0
// or above 16384 in either direction, or pixel data that the file does not hold.
Bitmap LoadBitmapFile(const char* path);
Bitmap DecodeBitmapFile(const uint8_t* bytes, size_t size);

}  // namespace platform
