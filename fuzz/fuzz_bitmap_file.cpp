// Bitmap files from outside: any bytes decode to a bitmap whose pixels lie within its size,
// or to none, without reading past the file.
#include <cstdint>
#include <cstdlib>

#include "platform/bitmap_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Bitmap bitmap = platform::DecodeBitmapFile(data, size);
    if (bitmap) {
        int w = platform::GetBitmapWidth(bitmap), h = platform::GetBitmapHeight(bitmap);
        if (w <= 0 || h <= 0 || w > 16384 || h > 16384) std::abort();
        if (platform::GetBitmapPixel(bitmap, w - 1, h - 1) == platform::CLR_INVALID) std::abort();
        platform::DeleteBitmap(bitmap);
    }
    return 0;
}
