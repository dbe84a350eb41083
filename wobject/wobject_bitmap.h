// A support-library picture as a screen-compatible bitmap, drawn tiled into any rectangle.
#pragma once
#include <cstdint>

#include "platform/drawing.h"
#include "support/image.h"
#include "wobject/wobject.h"

class WObjectBitmap : public WObject {
public:
    // The caller's image is left as it is (a clone is converted when it is not 24-bit).
    // A missing, unusable or empty image leaves the bitmap failed.
    explicit WObjectBitmap(Image* image);
    ~WObjectBitmap() override;
    WObjectBitmap(const WObjectBitmap&) = delete;
    WObjectBitmap& operator=(const WObjectBitmap&) = delete;

    // 0 when the image's size is not the bitmap's; converts the image to 24-bit in place.
    int Update(platform::DeviceContext dc, Image* image);
    // Tiles the bitmap from the rectangle's top-left corner, clipped at its right and
    // bottom edges.
    void Draw(platform::DeviceContext dc, int left, int top, int right, int bottom) const;

    platform::Bitmap bitmap = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// The 24-bit top-down header of a width x height picture.
platform::DibHeader TopDownDibHeader(int32_t width, int32_t height);
// A 24-bit image into a bitmap of its size and back. Device-independent rows are padded
// to 4 bytes while an image's rows are 3 x width bytes, so each row is moved on its own.
bool WriteImageToBitmap(platform::DeviceContext dc, platform::Bitmap bitmap, const Image& image);
bool ReadBitmapIntoImage(platform::DeviceContext dc, platform::Bitmap bitmap, Image* image);
// What `source` shows in the area of the image's size at (x, y), copied into the 24-bit image
// through a bitmap of that size. False when the image is unusable or the copy cannot be read.
bool CaptureIntoImage(platform::DeviceContext source, int x, int y, Image* image);
