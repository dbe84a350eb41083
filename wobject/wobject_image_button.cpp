/*
 * Blends one of up to four pictures over the pixels already on the destination and keeps the
 * result in a bitmap. SetState picks the picture and marks the result stale; Draw renews it when
 * it is stale or the position has changed, and otherwise just draws it again.
 */
#include "wobject/wobject_image_button.h"

#include <memory>

#include "wobject/wobject_bitmap.h"

WObjectImageButton::WObjectImageButton(Image* image0, Image* image1, Image* image2, Image* image3) {
    status = WOBJECT_FAILED;
    // Stored before any check, so the destructor deletes the images even when construction fails.
    images[0] = image0;
    images[1] = image1;
    images[2] = image2;
    images[3] = image3;
    if (!GetLibraryInstance()) {
        status = WOBJECT_NO_LIBRARY;
        return;
    }
    if (!image0 || !image0->IsUsable()) return;
    for (Image* image : images) {
        if (!image) continue;
        if (!image->IsUsable()) return;
        // Converts the caller's image in place; Draw relies on four bytes per pixel.
        if (image->format != PIXEL_ARGB8888) image->Convert(PIXEL_ARGB8888);
        // Every state is blended over a capture of the first image's size.
        if (image->format != PIXEL_ARGB8888 || image->width != image0->width || image->height != image0->height) return;
    }
    composed = new WObjectBitmap(image0);
    if (!composed->IsOk()) return;
    SetState(0);
    status = WOBJECT_OK;
}

WObjectImageButton::~WObjectImageButton() {
    delete composed;
    for (Image*& image : images) {
        delete image;
        image = nullptr;
    }
}

int WObjectImageButton::SetState(int32_t newState) {
    if (!composed || !composed->IsOk() || newState < 0 || newState > 3) return 0;
    int32_t shown = 0;
    if (newState == 1 && images[1]) shown = 1;
    if (newState == 2 && images[2]) shown = 2;
    // State 3 falls back to image 2, then to image 0, while states 1 and 2 fall back straight to
    // image 0. The requested state is recorded either way, and only a change of picture forces a
    // new blend.
    if (newState == 3) shown = images[3] ? 3 : (images[2] ? 2 : 0);
    state = newState;
    if (shown != shownImage) {
        shownImage = shown;
        dirty = 1;
    }
    return 1;
}

int32_t WObjectImageButton::Width() const { return images[0] ? images[0]->width : 0; }
int32_t WObjectImageButton::Height() const { return images[0] ? images[0]->height : 0; }

void WObjectImageButton::Draw(platform::DeviceContext dc, int x, int y) {
    if (status != WOBJECT_OK || !dc) return;
    int32_t w = Width(), h = Height();
    if (x != lastX || y != lastY || dirty) {
        std::unique_ptr<Image> background(new Image(w, h, PIXEL_RGB888));
        // If the capture fails, the previous result is drawn and the position and dirty flag stay
        // as they were, so the next call tries again.
        if (CaptureIntoImage(dc, x, y, background.get())) {
            const Image* shown = images[shownImage];
            for (int32_t i = 0; i < w * h; ++i) {
                const uint8_t* p = shown->pixels + size_t(i) * 4;
                uint8_t* b = background->pixels + size_t(i) * 3;
                // With transparency 64, a background byte of 200 and a picture byte of 100 give
                // (200 * 64 + 100 * 192) / 256 = 125.
                for (int k = 0; k < 3; ++k) b[k] = BlendButtonByte(b[k], p[k], p[3]);
            }
            composed->Update(dc, background.get());
            lastX = x;
            lastY = y;
            dirty = 0;
        }
    }
    composed->Draw(dc, x, y, x + w, y + h);
}
