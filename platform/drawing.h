// Drawing on pixel surfaces: bitmaps, device contexts that draw into a bitmap, a window or
// read the screen, block copies with raster operations, single pixels, solid fills and the
// device-independent 24-bit rows the window objects exchange with images.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace platform {

struct BitmapRecord;
using Bitmap = BitmapRecord*;
struct DeviceContextRecord;
using DeviceContext = DeviceContextRecord*;

// A colour as the drawing calls take it: red in bits 0-7, green 8-15, blue 16-23.
using Colour = uint32_t;
constexpr Colour MakeColour(uint8_t red, uint8_t green, uint8_t blue) {
    return Colour(red) | (Colour(green) << 8) | (Colour(blue) << 16);
}
constexpr uint8_t RedOf(Colour c) { return uint8_t(c); }
constexpr uint8_t GreenOf(Colour c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueOf(Colour c) { return uint8_t(c >> 16); }
// GetPixel outside the surface or without one.
constexpr Colour CLR_INVALID = 0xFFFFFFFFu;

// Raster operations of BitBlt.
constexpr uint32_t SRCCOPY = 0x00CC0020u;      // dest = source
constexpr uint32_t SRCPAINT = 0x00EE0086u;     // dest = source OR dest
constexpr uint32_t DSTINVERT = 0x00550009u;    // dest = NOT dest
constexpr uint32_t NOTSRCERASE = 0x001100A6u;  // dest = NOT (source OR dest)

// A screen-compatible bitmap, black; null for a size below 1 or too large.
Bitmap CreateCompatibleBitmap(int width, int height);
void DeleteBitmap(Bitmap bitmap);
int GetBitmapWidth(Bitmap bitmap);
int GetBitmapHeight(Bitmap bitmap);
// Reads a pixel of a bitmap directly (tests and presenting); CLR_INVALID outside.
Colour GetBitmapPixel(Bitmap bitmap, int x, int y);

// The screen: reading copies from it captures the desktop (black where no desktop can be
// read); drawing into it does nothing.
DeviceContext CreateDisplayDC();
// A memory context drawing into the bitmap selected into it (none at first).
DeviceContext CreateCompatibleDC(DeviceContext reference);
void DeleteDC(DeviceContext dc);
// Returns the bitmap selected before.
Bitmap SelectBitmap(DeviceContext dc, Bitmap bitmap);
// A window's client area, clipped to it and to every parent; coordinates are client ones.
DeviceContext GetWindowDC(Window window);
void ReleaseDC(Window window, DeviceContext dc);

// Copies a width x height block; parts outside either surface are left alone. False
// without a destination, for an unknown operation, or when the screen could not be read
// (the block is then black).
bool BitBlt(DeviceContext dest, int x, int y, int width, int height, DeviceContext source, int sourceX, int sourceY,
            uint32_t rop);
Colour GetPixel(DeviceContext dc, int x, int y);
bool SetPixel(DeviceContext dc, int x, int y, Colour colour);
// Fills columns left .. right - 1 and rows top .. bottom - 1.
void FillRect(DeviceContext dc, int left, int top, int right, int bottom, Colour colour);

// Device-independent rows: 24 bits per pixel (blue, green, red), each row padded to a
// multiple of 4 bytes. A negative height means the first row is the top one.
struct DibHeader {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 24;
};
constexpr int32_t DibPitch(int32_t width) { return (width * 3 + 3) & ~3; }
// Writes `rows` rows from `startRow` (counted from the bottom for bottom-up rows) into the
// bitmap; the header's width must be the bitmap's. Returns the rows written, 0 on failure.
int SetDIBits(DeviceContext dc, Bitmap bitmap, int startRow, int rows, const uint8_t* bits, const DibHeader& header);
// Reads rows the same way into `bits` (DibPitch(width) x rows bytes).
int GetDIBits(DeviceContext dc, Bitmap bitmap, int startRow, int rows, uint8_t* bits, const DibHeader& header);

}  // namespace platform
