/*
 * Draws in software on bitmaps held as arrays of colours. A device context names a selected
 * bitmap, a window or the display; Resolve turns the first two into a bitmap with an origin and a
 * clip rectangle, and BitBlt and the pixel and fill calls work through that. Child windows share
 * the surface of their top-level window, which reaches the screen when a window context is
 * released. SetDIBits and GetDIBits convert between bitmaps and 24-bit rows without using their
 * context.
 */
#include "platform/drawing.h"

#include <algorithm>
#include <vector>

#include "platform/screen_capture.h"
#include "platform/window_input.h"
#include "platform/window_record.h"

namespace platform {

struct BitmapRecord {
    int width = 0;
    int height = 0;
    // Row by row from the top with no padding: pixel (x, y) is at y * width + x.
    std::vector<Colour> pixels;
};

enum class ContextKind { Memory, Window, Display };

// The record does not own what it points to: deleting a context leaves its bitmap or window alone.
struct DeviceContextRecord {
    ContextKind kind = ContextKind::Memory;
    Bitmap selected = nullptr;
    Window window = nullptr;
};

namespace {

// Larger surfaces than any desktop are refused before anything is allocated.
constexpr int MAX_SURFACE_SIDE = 16384;

// Where a context draws: a bitmap, the offset of the context's origin in it and the
// rectangle it may touch (in bitmap coordinates).
struct Target {
    Bitmap bitmap = nullptr;
    int originX = 0, originY = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Worked out afresh for each drawing call, since a window may have moved, been resized or got a
// new surface since. A null context, a memory context with nothing selected, a display context or
// a dead window yields a target without a bitmap, which callers treat as nothing to draw on.
Target Resolve(DeviceContext dc) {
    Target t;
    if (!dc) return t;
    if (dc->kind == ContextKind::Memory) {
        t.bitmap = dc->selected;
        if (t.bitmap) {
            t.right = t.bitmap->width;
            t.bottom = t.bitmap->height;
        }
        return t;
    }
    if (dc->kind != ContextKind::Window || !IsWindow(dc->window)) return t;
    Window top = detail::TopLevelOf(dc->window);
    t.bitmap = detail::SurfaceOf(top);
    if (!t.bitmap) return t;
    t.right = t.bitmap->width;
    t.bottom = t.bitmap->height;
    // Walk up to the top-level window, clipping to every client area on the way.
    int ox = 0, oy = 0;
    // Adds up positions relative to each parent and stops before the top-level window, whose own
    // position is not an offset within its surface.
    for (Window w = dc->window; w && w != top; w = w->parent) {
        ox += w->x;
        oy += w->y;
    }
    t.originX = ox;
    t.originY = oy;
    // Second walk, narrowing the clip at each level. Take a 100 x 50 child at (10, 20) in a 60 x
    // 60 panel at (30, 40): the origin is (40, 60), the child spans 40 to 140 across and 60 to 110
    // down, and the panel, 30 to 90 by 40 to 100, cuts that to 40 to 90 by 60 to 100.
    int cx = ox, cy = oy;
    for (Window w = dc->window; w; w = w->parent) {
        t.left = std::max(t.left, cx);
        t.top = std::max(t.top, cy);
        t.right = std::min(t.right, cx + w->width);
        t.bottom = std::min(t.bottom, cy + w->height);
        // Stops before the top-level window's own position would be subtracted.
        if (w == top) break;
        cx -= w->x;
        cy -= w->y;
    }
    return t;
}

// Takes coordinates relative to the context and returns null outside the clip, so a caller must
// test the pointer before each read or write.
Colour* PixelAt(const Target& t, int x, int y) {
    int bx = x + t.originX, by = y + t.originY;
    if (!t.bitmap || bx < t.left || by < t.top || bx >= t.right || by >= t.bottom) return nullptr;
    return &t.bitmap->pixels[size_t(by) * size_t(t.bitmap->width) + size_t(bx)];
}

// The desktop's pixels under a screen rectangle; black where none can be read.
bool ReadScreen(int x, int y, int width, int height, std::vector<Colour>& out) {
    // Filled with black first, so a desktop that is not X11 gives a black block and still counts
    // as success.
    out.assign(size_t(width) * size_t(height), 0);
    if (!DesktopIsX11()) return true;
    std::vector<uint8_t> bgr(size_t(width) * size_t(height) * 3);
    if (CaptureRootArea(nullptr, x, y, width, height, bgr.data(), width * 3) != CAPTURE_OK) return false;
    for (size_t i = 0; i < out.size(); ++i) out[i] = MakeColour(bgr[i * 3 + 2], bgr[i * 3 + 1], bgr[i * 3]);
    return true;
}

Colour Combine(Colour source, Colour dest, uint32_t rop) {
    switch (rop) {
        case SRCCOPY: return source;
        case SRCPAINT: return source | dest;
        // The mask keeps the top byte 0, since inverting would set it and the stored pixels are
        // 0x00RRGGBB.
        case DSTINVERT: return ~dest & 0x00FFFFFFu;
        default:  // NOTSRCERASE
            return ~(source | dest) & 0x00FFFFFFu;
    }
}

}  // namespace

Bitmap CreateCompatibleBitmap(int width, int height) {
    if (width < 1 || height < 1 || width > MAX_SURFACE_SIDE || height > MAX_SURFACE_SIDE) return nullptr;
    auto* bitmap = new BitmapRecord;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels.assign(size_t(width) * size_t(height), 0);
    return bitmap;
}

void DeleteBitmap(Bitmap bitmap) { delete bitmap; }
int GetBitmapWidth(Bitmap bitmap) { return bitmap ? bitmap->width : 0; }
int GetBitmapHeight(Bitmap bitmap) { return bitmap ? bitmap->height : 0; }

Colour GetBitmapPixel(Bitmap bitmap, int x, int y) {
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return CLR_INVALID;
    return bitmap->pixels[size_t(y) * size_t(bitmap->width) + size_t(x)];
}

DeviceContext CreateDisplayDC() {
    auto* dc = new DeviceContextRecord;
    dc->kind = ContextKind::Display;
    return dc;
}

// The context passed in is ignored; the new one is a memory context with no bitmap until
// SelectBitmap gives it one.
DeviceContext CreateCompatibleDC(DeviceContext) { return new DeviceContextRecord; }

void DeleteDC(DeviceContext dc) { delete dc; }

// Returns the bitmap selected before, so the caller can put it back. Null means either that there
// was none or that the context is not a memory context.
Bitmap SelectBitmap(DeviceContext dc, Bitmap bitmap) {
    if (!dc || dc->kind != ContextKind::Memory) return nullptr;
    Bitmap old = dc->selected;
    dc->selected = bitmap;
    return old;
}

// Each call allocates a new record, which ReleaseDC deletes.
DeviceContext GetWindowDC(Window window) {
    if (!IsWindow(window)) return nullptr;
    auto* dc = new DeviceContextRecord;
    dc->kind = ContextKind::Window;
    dc->window = window;
    return dc;
}

void ReleaseDC(Window window, DeviceContext dc) {
    if (!dc) return;
    // Drawing through a window context changes only the surface in memory; this is the step that
    // copies it to the screen. A window destroyed in the meantime is skipped, but the record is
    // still deleted.
    if (dc->kind == ContextKind::Window && IsWindow(window)) detail::PresentWindow(detail::TopLevelOf(window));
    delete dc;
}

bool BitBlt(DeviceContext dest, int x, int y, int width, int height, DeviceContext source, int sourceX, int sourceY,
            uint32_t rop) {
    if (!dest || width < 1 || height < 1) return false;
    if (rop != SRCCOPY && rop != SRCPAINT && rop != DSTINVERT && rop != NOTSRCERASE) return false;
    // Drawing to the display is accepted and changes nothing.
    if (dest->kind == ContextKind::Display) return true;
    Target to = Resolve(dest);
    if (!to.bitmap) return false;
    // DSTINVERT works on the destination alone, so it may come without a source context.
    bool usesSource = rop != DSTINVERT;
    if (usesSource && !source) return false;
    const bool fromScreen = usesSource && source->kind == ContextKind::Display;
    Target from;
    if (usesSource && !fromScreen) {
        from = Resolve(source);
        if (!from.bitmap) return false;
    }
    // Only the part of the block that lands inside the destination (and, from a surface,
    // comes from inside the source) changes anything: the block is clipped to it before
    // anything is allocated, so its size is at most the destination's whatever was asked.
    // Block columns and rows, in wide arithmetic: the sizes and places may be any int.
    int64_t left = 0, top = 0, right = width, bottom = height;
    // Moves the target's clip into block coordinates and intersects. A block 100 wide placed at x
    // = -20 on a surface 50 wide with origin 0 keeps columns 20 to 70, so 50 columns are copied.
    auto clip = [&](const Target& t, int64_t atX, int64_t atY) {
        left = std::max(left, t.left - t.originX - atX);
        top = std::max(top, t.top - t.originY - atY);
        right = std::min(right, t.right - t.originX - atX);
        bottom = std::min(bottom, t.bottom - t.originY - atY);
    };
    clip(to, x, y);
    if (usesSource && !fromScreen) clip(from, sourceX, sourceY);
    // A block that falls wholly outside is a success with nothing to do, not a failure.
    if (left >= right || top >= bottom) return true;
    const int columns = int(right - left), rows = int(bottom - top);
    bool ok = true;
    // Read the whole source block first, so overlapping copies within one surface work.
    std::vector<Colour> block(size_t(columns) * size_t(rows), 0);
    if (fromScreen) {
        // A failed capture leaves the block black. It is still combined into the destination, and
        // the return value reports the failure.
        ok = ReadScreen(int(sourceX + left), int(sourceY + top), columns, rows, block);
    } else if (usesSource) {
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                if (const Colour* p = PixelAt(from, int(sourceX + left + column), int(sourceY + top + row)))
                    block[size_t(row) * size_t(columns) + size_t(column)] = *p;
    }
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            size_t i = size_t(row) * size_t(columns) + size_t(column);
            Colour* d = PixelAt(to, int(x + left + column), int(y + top + row));
            if (d) *d = Combine(block[i], *d, rop);
        }
    return ok;
}

// CLR_INVALID covers both a point outside the clip and a context with no surface.
Colour GetPixel(DeviceContext dc, int x, int y) {
    const Colour* p = PixelAt(Resolve(dc), x, y);
    return p ? *p : CLR_INVALID;
}

bool SetPixel(DeviceContext dc, int x, int y, Colour colour) {
    Colour* p = PixelAt(Resolve(dc), x, y);
    if (!p) return false;
    *p = colour & 0x00FFFFFFu;
    return true;
}

// The right and bottom edges are not filled. Clipping is done pixel by pixel in PixelAt, so the
// rectangle may reach past the surface.
void FillRect(DeviceContext dc, int left, int top, int right, int bottom, Colour colour) {
    Target t = Resolve(dc);
    if (!t.bitmap) return;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (Colour* p = PixelAt(t, x, y)) *p = colour & 0x00FFFFFFu;
}

namespace {
// The bitmap row a device-independent row lands on; -1 when outside.
int DibRowToBitmapRow(const DibHeader& header, int bitmapHeight, int dibRow) {
    // A positive height means bottom-up: with 10 rows, row 0 lands on bitmap row 9. With a
    // negative height, row 0 lands on bitmap row 0.
    int rows = header.height < 0 ? -header.height : header.height;
    int row = header.height < 0 ? dibRow : rows - 1 - dibRow;
    return row >= 0 && row < bitmapHeight ? row : -1;
}
// The width must match the bitmap exactly, while the height may be smaller. Only 24-bit data in a
// single plane is accepted.
bool DibHeaderFits(Bitmap bitmap, const DibHeader& header) {
    return bitmap && header.bitCount == 24 && header.planes == 1 && header.width == bitmap->width &&
           header.height != 0 && (header.height < 0 ? -header.height : header.height) <= bitmap->height;
}
}  // namespace

// Returns the number of rows copied, 0 when the arguments are refused. The first row in bits
// belongs to startRow, not to row 0 of the whole picture, and copying stops at the first row that
// falls outside the bitmap.
int SetDIBits(DeviceContext, Bitmap bitmap, int startRow, int rows, const uint8_t* bits, const DibHeader& header) {
    if (!bits || !DibHeaderFits(bitmap, header) || startRow < 0 || rows < 1) return 0;
    int pitch = DibPitch(header.width);
    int written = 0;
    for (int r = 0; r < rows; ++r) {
        int row = DibRowToBitmapRow(header, bitmap->height, startRow + r);
        if (row < 0) break;
        const uint8_t* in = bits + size_t(r) * size_t(pitch);
        Colour* out = &bitmap->pixels[size_t(row) * size_t(bitmap->width)];
        // The bytes of each pixel are in the order blue, green, red.
        for (int x = 0; x < header.width; ++x) out[x] = MakeColour(in[x * 3 + 2], in[x * 3 + 1], in[x * 3]);
        ++written;
    }
    return written;
}

int GetDIBits(DeviceContext, Bitmap bitmap, int startRow, int rows, uint8_t* bits, const DibHeader& header) {
    if (!bits || !DibHeaderFits(bitmap, header) || startRow < 0 || rows < 1) return 0;
    int pitch = DibPitch(header.width);
    int read = 0;
    for (int r = 0; r < rows; ++r) {
        int row = DibRowToBitmapRow(header, bitmap->height, startRow + r);
        if (row < 0) break;
        uint8_t* out = bits + size_t(r) * size_t(pitch);
        const Colour* in = &bitmap->pixels[size_t(row) * size_t(bitmap->width)];
        for (int x = 0; x < header.width; ++x) {
            out[x * 3] = BlueOf(in[x]);
            out[x * 3 + 1] = GreenOf(in[x]);
            out[x * 3 + 2] = RedOf(in[x]);
        }
        // Clears the padding at the end of each row, so the caller's buffer holds no leftover
        // bytes there.
        for (int pad = header.width * 3; pad < pitch; ++pad) out[pad] = 0;
        ++read;
    }
    return read;
}

namespace detail {

// Creates the surface on first use and replaces it when the window's size has changed. The new one
// starts black, and pointers to the old one are then invalid, so fetch the surface again instead
// of keeping it.
BitmapRecord* SurfaceOf(Window topLevel) {
    if (!IsWindow(topLevel)) return nullptr;
    // CreateCompatibleBitmap refuses a side of 0, so an empty window still gets a surface of at
    // least 1 x 1.
    int w = std::max(topLevel->width, 1), h = std::max(topLevel->height, 1);
    if (topLevel->surface && (topLevel->surface->width != w || topLevel->surface->height != h)) {
        DeleteBitmap(topLevel->surface);
        topLevel->surface = nullptr;
    }
    if (!topLevel->surface) topLevel->surface = CreateCompatibleBitmap(w, h);
    return topLevel->surface;
}

void PresentWindow(Window topLevel) {
    if (!IsWindow(topLevel) || !topLevel->sdl || !topLevel->presented || !topLevel->visible) return;
    Bitmap bitmap = SurfaceOf(topLevel);
    SDL_Surface* surface = SDL_GetWindowSurface(topLevel->sdl);
    if (!bitmap || !surface) return;
    if (SDL_LockSurface(surface) != 0) return;
    // SDL's surface and ours can differ in size, so only the area they share is copied.
    int w = std::min(surface->w, bitmap->width), h = std::min(surface->h, bitmap->height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Colour c = bitmap->pixels[size_t(y) * size_t(bitmap->width) + size_t(x)];
            // SDL_MapRGB packs the colour in the window's own pixel format, and the copy then
            // writes as many bytes as that format uses per pixel.
            uint32_t mapped = SDL_MapRGB(surface->format, RedOf(c), GreenOf(c), BlueOf(c));
            auto* row = static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch);
            SDL_memcpy(row + size_t(x) * surface->format->BytesPerPixel, &mapped, surface->format->BytesPerPixel);
        }
    // The surface must be unlocked before SDL is asked to show it.
    SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(topLevel->sdl);
}

}  // namespace detail

// A child window gets the surface of its whole top-level window, not just its own part. The window
// keeps ownership, and SurfaceOf deletes the surface on a size change, so the caller must not
// delete it.
Bitmap GetWindowSurface(Window window) {
    if (!IsWindow(window)) return nullptr;
    return detail::SurfaceOf(detail::TopLevelOf(window));
}

}  // namespace platform
