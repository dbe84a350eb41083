/*
 * Builds a splash picture by blending an image, through a mask, with a capture of the screen area
 * it will cover, and shows the result in a borderless window. The constructor does all the
 * blending, so Show, Hide and painting work on a finished bitmap and do nothing unless status is
 * WOBJECT_OK. A file-wide pointer remembers the splash shown last, which VisibleSplashWindow
 * reports.
 */
#include "wobject/wobject_splash.h"

#include <memory>

#include "platform/window_input.h"
#include "wobject/wobject_bitmap.h"

namespace {
WObjectSplash* shown_splash = nullptr;
}  // namespace

// With p 100, s 200 and a 128, v is (128 * 200 + 128 * 100) / 256 = 150; on row 1 with i 3 the
// dither d is 0 + 1 + 1, giving 152. d is at most 5, and a sum past 255 leaves v as it was, so the
// cast cannot wrap.
uint8_t BlendSplashByte(uint8_t p, uint8_t s, uint8_t a, int32_t row, int32_t i) {
    int v = ((256 - a) * s + a * p) / 256;
    int d = (p % 4) + (row % 2) + (i % 2);
    if (v + d < 256) v += d;
    return uint8_t(v);
}

WObjectSplash::WObjectSplash(Image* pictureImage, Image* mask) {
    status = WOBJECT_FAILED;
    if (!GetLibraryInstance()) {
        status = WOBJECT_NO_LIBRARY;
        return;
    }
    // The mask is what shapes the picture: without one there is nothing to blend by.
    if (!pictureImage || !pictureImage->IsUsable() || !mask || !mask->IsUsable()) return;
    if (pictureImage->format != PIXEL_RGB888) pictureImage->Convert(PIXEL_RGB888);
    if (mask->format != PIXEL_GRAY8) mask->Convert(PIXEL_GRAY8);
    // Neither Convert call's outcome is looked at directly, so usability and format are checked
    // again before the pixels are read by these layouts.
    if (!pictureImage->IsUsable() || !mask->IsUsable() || pictureImage->format != PIXEL_RGB888 ||
        mask->format != PIXEL_GRAY8)
        return;
    if (mask->width != pictureImage->width || mask->height != pictureImage->height)
        mask->Scale(pictureImage->width, pictureImage->height);
    int32_t w = pictureImage->width, h = pictureImage->height;
    if (w < 1 || h < 1 || mask->width != w || mask->height != h || !mask->IsUsable()) return;

    // Centred on the screen; the picture keeps its own size, odd widths and heights too.
    int screenW = 0, screenH = 0;
    platform::GetScreenSize(&screenW, &screenH);
    int cx = screenW / 2, cy = screenH / 2;
    // On a 1024 wide screen a picture 301 wide gets left 512 - 150 = 362 and right 663.
    rect.left = cx - w / 2;
    rect.top = cy - h / 2;
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;

    std::unique_ptr<Image> result(new Image(w, h, PIXEL_RGB888));
    if (!result->IsUsable()) return;

    platform::WindowDesc desc;
    desc.className = WOBJECT_SPLASH_CLASS;
    desc.style = platform::WS_POPUP | platform::WS_CHILD;
    desc.x = rect.left;
    desc.y = rect.top;
    desc.width = w;
    desc.height = h;
    desc.parent = GetInternalWindow();
    desc.presented = true;
    // The window is created without being shown, so the capture below does not pick it up.
    window = platform::CreateWindow(desc);
    if (!window) return;
    platform::SetWindowUserData(window, this);

    // What the desktop shows under the picture now is what it is blended over.
    platform::DeviceContext display = platform::CreateDisplayDC();
    bool captured = CaptureIntoImage(display, rect.left, rect.top, result.get());
    platform::DeleteDC(display);
    if (!captured) return;

    // Pixels are addressed as one run without row padding: i counts over the whole picture, and
    // the byte offset is i * 3 + b.
    int32_t count = w * h;
    for (int32_t i = 0; i < count; ++i) {
        int32_t row = i / w;
        uint8_t a = mask->pixels[i];
        for (int b = 0; b < 3; ++b) {
            size_t k = size_t(i) * 3 + size_t(b);
            // result holds the captured screen going in and the blend coming out; each byte is
            // read before it is overwritten, so no second buffer is needed.
            result->pixels[k] = BlendSplashByte(pictureImage->pixels[k], result->pixels[k], a, row, i);
        }
    }
    picture = new WObjectBitmap(result.get());
    if (picture->IsOk()) status = WOBJECT_OK;
}

WObjectSplash::~WObjectSplash() {
    // Clears the shared pointer so that VisibleSplashWindow cannot reach a deleted splash.
    if (shown_splash == this) shown_splash = nullptr;
    if (window) platform::DestroyWindow(window);
    delete picture;
}

void WObjectSplash::Show() {
    if (status != WOBJECT_OK) return;
    platform::ShowWindow(window, true);
    platform::SetWindowPos(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    platform::UpdateWindow(window);
    shown_splash = this;
}

void WObjectSplash::Hide() {
    if (status != WOBJECT_OK) return;
    platform::ShowWindow(window, false);
    // Another splash may have been shown since, and its entry must stay.
    if (shown_splash == this) shown_splash = nullptr;
}

void WObjectSplash::PaintBackground(platform::DeviceContext dc) {
    if (status != WOBJECT_OK) return;
    picture->Draw(dc, 0, 0, rect.right - rect.left, rect.bottom - rect.top);
}

platform::Window VisibleSplashWindow() { return shown_splash ? shown_splash->window : nullptr; }

intptr_t SplashWndProc(platform::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* splash = static_cast<WObjectSplash*>(platform::GetWindowUserData(window));
    switch (message) {
        case platform::WM_CREATE: return 0;
        case platform::WM_PAINT: platform::EndPaint(window, platform::BeginPaint(window)); return 0;
        case platform::WM_ERASEBKGND:
            // The user data is attached after creation, so an early erase finds no splash and
            // reports the background as not drawn.
            if (!splash) return 0;
            splash->PaintBackground(reinterpret_cast<platform::DeviceContext>(wParam));
            return 1;
        default: return platform::DefWindowProc(window, message, wParam, lParam);
    }
}
