/*
 * Moves pictures between tightly packed 24-bit images and device bitmaps, going through a
 * temporary buffer of padded rows. WObjectBitmap builds its bitmap once from an image, can have
 * the pixels replaced by an image of the same size, and paints it as tiles. CaptureIntoImage goes
 * the other way, from a device context through a temporary bitmap into an image.
 */
#include "wobject/wobject_bitmap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

platform::DibHeader TopDownDibHeader(int32_t width, int32_t height) {
    platform::DibHeader header;
    header.width = width;
    // A negative height marks the rows as stored top first, which is the order of an image's rows;
    // a positive one would turn the picture upside down.
    header.height = -height;
    header.planes = 1;
    header.bitCount = 24;
    return header;
}

// With a width of 5, an image row takes 15 bytes and a padded row 16, so row 2 is read from offset
// 30 and written at offset 32. Success means that SetDIBits reported every row as set.
bool WriteImageToBitmap(platform::DeviceContext dc, platform::Bitmap bitmap, const Image& image) {
    if (image.format != PIXEL_RGB888 || !image.pixels || image.width < 1 || image.height < 1) return false;
    int32_t pitch = platform::DibPitch(image.width);
    std::vector<uint8_t> rows(size_t(pitch) * size_t(image.height), 0);
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(&rows[size_t(y) * size_t(pitch)], image.pixels + size_t(y) * size_t(image.width) * 3,
                    size_t(image.width) * 3);
    return platform::SetDIBits(dc, bitmap, 0, image.height, rows.data(), TopDownDibHeader(image.width, image.height)) ==
           image.height;
}

bool ReadBitmapIntoImage(platform::DeviceContext dc, platform::Bitmap bitmap, Image* image) {
    if (!image || image->format != PIXEL_RGB888 || !image->pixels || image->width < 1 || image->height < 1)
        return false;
    int32_t pitch = platform::DibPitch(image->width);
    std::vector<uint8_t> rows(size_t(pitch) * size_t(image->height), 0);
    // The rows are read into the buffer first, so a short read returns with the image's pixels
    // unchanged.
    if (platform::GetDIBits(dc, bitmap, 0, image->height, rows.data(), TopDownDibHeader(image->width, image->height)) !=
        image->height)
        return false;
    for (int32_t y = 0; y < image->height; ++y)
        std::memcpy(image->pixels + size_t(y) * size_t(image->width) * 3, &rows[size_t(y) * size_t(pitch)],
                    size_t(image->width) * 3);
    return true;
}

// The format is checked only in ReadBitmapIntoImage, so an image that is not 24-bit fails after
// the copy has been made.
bool CaptureIntoImage(platform::DeviceContext source, int x, int y, Image* image) {
    if (!image || !image->IsUsable()) return false;
    int32_t w = image->width, h = image->height;
    platform::DeviceContext memory = platform::CreateCompatibleDC(source);
    platform::Bitmap capture = platform::CreateCompatibleBitmap(w, h);
    platform::Bitmap old = platform::SelectBitmap(memory, capture);
    platform::BitBlt(memory, 0, 0, w, h, source, x, y, platform::SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // before the read.
    platform::SelectBitmap(memory, old);
    // A bitmap that could not be created gives false here instead of an early return, so the
    // cleanup below still runs.
    bool captured = capture && ReadBitmapIntoImage(memory, capture, image);
    platform::DeleteBitmap(capture);
    platform::DeleteDC(memory);
    return captured;
}

WObjectBitmap::WObjectBitmap(Image* image) {
    status = WOBJECT_FAILED;
    if (!GetLibraryInstance()) {
        status = WOBJECT_NO_LIBRARY;
        return;
    }
    if (!image || !image->IsUsable()) return;
    // The clone lives only until the constructor ends; by then its pixels have been copied into
    // the bitmap.
    std::unique_ptr<Image> clone;
    const Image* source = image;
    if (image->format != PIXEL_RGB888) {
        clone.reset(image->Clone());
        if (!clone) return;
        clone->Convert(PIXEL_RGB888);
        // Convert is not trusted to have worked: the result is tested before its size and pixels
        // are used.
        if (!clone->IsUsable() || clone->format != PIXEL_RGB888) return;
        source = clone.get();
    }
    width = source->width;
    height = source->height;
    // An empty picture is a valid image but makes no bitmap: tiling it would never advance.
    bitmap = platform::CreateCompatibleBitmap(width, height);
    if (!bitmap) return;
    platform::DeviceContext display = platform::CreateDisplayDC();
    bool written = WriteImageToBitmap(display, bitmap, *source);
    platform::DeleteDC(display);
    if (written) status = WOBJECT_OK;
}

WObjectBitmap::~WObjectBitmap() { platform::DeleteBitmap(bitmap); }

int WObjectBitmap::Update(platform::DeviceContext dc, Image* image) {
    // The size is compared before any conversion, so an image that does not fit is returned
    // untouched.
    if (!bitmap || !image || image->width != width || image->height != height) return 0;
    if (image->format != PIXEL_RGB888) image->Convert(PIXEL_RGB888);
    if (image->format != PIXEL_RGB888) return 0;
    return WriteImageToBitmap(dc, bitmap, *image) ? 1 : 0;
}

void WObjectBitmap::Draw(platform::DeviceContext dc, int left, int top, int right, int bottom) const {
    if (status != WOBJECT_OK || !dc || right - left < 1 || bottom - top < 1 || width < 1 || height < 1) return;
    platform::DeviceContext memory = platform::CreateCompatibleDC(dc);
    platform::Bitmap old = platform::SelectBitmap(memory, bitmap);
    // Tiles in the last column and row are cut to what remains. A bitmap 64 wide drawn from 10 to
    // 160 lands at 10, 74 and 138, the last one 22 wide.
    for (int y = top; y < bottom; y += height)
        for (int x = left; x < right; x += width)
            platform::BitBlt(dc, x, y, std::min(width, right - x), std::min(height, bottom - y), memory, 0, 0,
                             platform::SRCCOPY);
    // A bitmap can be selected into only one memory context at a time, so it must be released for
    // the next Draw.
    platform::SelectBitmap(memory, old);
    platform::DeleteDC(memory);
}
