/*
 * Keeps a pixel canvas per painted window and a list of windows waiting to be repainted, and drops
 * entries for windows that no longer exist. BeginPaint takes a window off the list and returns a
 * record pointing at its canvas, DrawBitmap writes into that canvas, and EndPaint copies it to the
 * SDL window's surface and frees the record, so a paint begun must also be ended. The canvas
 * outlives the paint, so a later paint may redraw just a part.
 */
#include "platform/paint.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/internal.h"
#include "platform/sdl_window.h"

namespace platform {

// The pixels belong to the window's entry in Canvases(), not to this record. A std::map does not
// move its entries, so adding a canvas for another window leaves the pointer good; erasing this
// window's entry ends it.
struct PaintRecord {
    Window window = nullptr;
    int32_t width = 0, height = 0;
    std::vector<uint32_t>* pixels = nullptr;
};

namespace {

struct Canvas {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

std::map<Window, Canvas>& Canvases() {
    static std::map<Window, Canvas> canvases;
    return canvases;
}

// Oldest request first, and no window twice: InvalidateWindow keeps the earlier place of a window
// already listed.
std::vector<Window>& Invalid() {
    static std::vector<Window> invalid;
    return invalid;
}

void ForgetGoneWindows() {
    std::erase_if(Canvases(), [](const auto& entry) { return !IsWindow(entry.first); });
    std::erase_if(Invalid(), [](Window w) { return !IsWindow(w); });
}

void Present(Window window, const Canvas& canvas) {
    SDL_Window* sdl = GetSdlWindow(window);
    if (!sdl) return;
    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    if (!surface) return;
    int w = std::min(surface->w, canvas.width), h = std::min(surface->h, canvas.height);
    if (w <= 0 || h <= 0) return;
    // The source pitch is the full canvas row even when fewer pixels are copied: an 800-wide
    // canvas on a 640-wide surface copies 640 pixels but steps 3200 bytes per row.
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, canvas.pixels.data(), canvas.width * 4, surface->format->format,
                      surface->pixels, surface->pitch);
    SDL_UpdateWindowSurface(sdl);
}

}  // namespace

void InvalidateWindow(Window window) {
    if (!IsWindow(window)) return;
    auto& invalid = Invalid();
    if (std::find(invalid.begin(), invalid.end(), window) == invalid.end()) invalid.push_back(window);
}

bool UpdateWindow(Window window) {
    auto& invalid = Invalid();
    auto it = std::find(invalid.begin(), invalid.end(), window);
    if (it == invalid.end()) return false;
    // Taken off before the send, so a handler that invalidates the window again gets a new entry,
    // and no iterator is held while the handler changes the list.
    invalid.erase(it);
    SendMessage(window, WM_PAINT, 0, 0);
    return true;
}

Paint BeginPaint(Window window) {
    ForgetGoneWindows();
    if (!IsWindow(window)) return nullptr;
    std::erase(Invalid(), window);
    int32_t width = 0, height = 0;
    GetWindowRect(window, nullptr, nullptr, &width, &height);
    width = std::max(width, 0);
    height = std::max(height, 0);
    Canvas& canvas = Canvases()[window];
    // A changed size refills the whole canvas, so earlier drawing survives only between paints of
    // equal size.
    if (canvas.width != width || canvas.height != height) {
        canvas.width = width;
        canvas.height = height;
        canvas.pixels.assign(size_t(width) * size_t(height), 0xFFFFFFu);  // the class's window colour
    }
    return new PaintRecord{window, width, height, &canvas.pixels};
}

void DrawBitmap(Paint paint, Bitmap bitmap, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!paint || !bitmap) return;
    // The 64-bit sums keep a position near the int32_t limits from overflowing. Clipping is per
    // pixel: with x = -3, columns 0 to 2 are skipped and column 3 lands at 0.
    int64_t w = std::min<int64_t>(width, BitmapWidth(bitmap)), h = std::min<int64_t>(height, BitmapHeight(bitmap));
    const uint32_t* src = BitmapPixels(bitmap);
    for (int64_t row = 0; row < h; ++row) {
        int64_t ty = int64_t(y) + row;
        if (ty < 0 || ty >= paint->height) continue;
        for (int64_t col = 0; col < w; ++col) {
            int64_t tx = int64_t(x) + col;
            if (tx < 0 || tx >= paint->width) continue;
            (*paint->pixels)[size_t(ty) * size_t(paint->width) + size_t(tx)] =
                src[size_t(row) * size_t(BitmapWidth(bitmap)) + size_t(col)];
        }
    }
}

void EndPaint(Paint paint) {
    if (!paint) return;
    if (IsWindow(paint->window)) Present(paint->window, Canvases()[paint->window]);
    delete paint;
}

bool ReadWindowPixels(Window window, std::vector<uint8_t>* bgr, int32_t* width, int32_t* height) {
    auto it = Canvases().find(window);
    if (!IsWindow(window) || it == Canvases().end() || !bgr) return false;
    const Canvas& canvas = it->second;
    int32_t w = canvas.width, h = canvas.height;
    std::vector<uint32_t> shown = canvas.pixels;
    // The display window's own surface is what a player sees, so read that when there is one.
    if (SDL_Window* sdl = GetSdlWindow(window)) {
        if (SDL_Surface* surface = SDL_GetWindowSurface(sdl)) {
            w = std::min(w, surface->w);
            h = std::min(h, surface->h);
            // Rows are now packed at the clipped width w, no longer the canvas width, which is why
            // the conversion below writes with a pitch of w * 4.
            shown.assign(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), 0);
            if (w > 0 && h > 0)
                SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch, SDL_PIXELFORMAT_RGB888,
                                  shown.data(), w * 4);
        }
    }
    bgr->resize(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 3);
    // The low byte is blue, so 0x112233 becomes 0x33, 0x22, 0x11.
    for (size_t i = 0; i < shown.size() && i * 3 + 2 < bgr->size(); ++i) {
        (*bgr)[i * 3] = uint8_t(shown[i]);
        (*bgr)[i * 3 + 1] = uint8_t(shown[i] >> 8);
        (*bgr)[i * 3 + 2] = uint8_t(shown[i] >> 16);
    }
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

void SetWindowBorderless(Window window) {
    if (SDL_Window* sdl = GetSdlWindow(window)) SDL_SetWindowBordered(sdl, SDL_FALSE);
}

namespace detail {

// Removes the entry as it hands it out, so one invalidation yields one message even if the handler
// never calls BeginPaint. Gone windows are dropped first, so the front entry names an existing
// window.
bool TakePaintMessage(Message* message) {
    ForgetGoneWindows();
    auto& invalid = Invalid();
    if (invalid.empty()) return false;
    Window window = invalid.front();
    invalid.erase(invalid.begin());
    if (message) *message = Message{window, WM_PAINT, 0, 0, 0};
    return true;
}

bool PaintPending() {
    ForgetGoneWindows();
    return !Invalid().empty();
}

}  // namespace detail

}  // namespace platform
