// Painting a window with bitmaps. A window keeps what was last painted on it; an
// invalidated window gets one WM_PAINT when its queue has nothing else, and the paint
// copies bitmaps onto the window's pixels, which EndPaint shows.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/window.h"

namespace platform {

struct PaintRecord;
using Paint = PaintRecord*;

// Asks for a WM_PAINT of the whole window (nothing is erased).
void InvalidateWindow(Window window);
// Sends the WM_PAINT at once when the window is invalid; true when one was sent.
bool UpdateWindow(Window window);

// Starts painting (the window becomes valid); null for a window that does not exist.
Paint BeginPaint(Window window);
// Copies the bitmap's top-left width x height pixels to (x, y) of the window, clipped to
// both; a null bitmap draws nothing.
void DrawBitmap(Paint paint, Bitmap bitmap, int32_t x, int32_t y, int32_t width, int32_t height);
// Shows the painted pixels on the window and ends the paint.
void EndPaint(Paint paint);

// What the window shows, as blue-green-red rows, top first (read back from the display
// window when it has one). False for a window that was never painted.
bool ReadWindowPixels(Window window, std::vector<uint8_t>* bgr, int32_t* width, int32_t* height);

// A window without a title bar or frame.
void SetWindowBorderless(Window window);

}  // namespace platform
