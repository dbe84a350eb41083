// Bitmap files from outside: any bytes decode to a bitmap whose pixels lie within its size,
// or to none, without reading past the file.
#include <cstdint>
#include <cstdlib>

#include "platform/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Bitmap bitmap = platform::DecodeBitmapFile(data, size);
    if (bitmap) {
        int32_t w = platform::BitmapWidth(bitmap), h = platform::BitmapHeight(bitmap);
        if (w <= 0 || h <= 0 || w > 16384 || h > 16384) std::abort();
        const uint32_t* pixels = platform::BitmapPixels(bitmap);
        uint32_t sum = 0;
        for (int64_t i = 0; i < int64_t(w) * h; ++i) sum |= pixels[i];
        if (sum > 0xFFFFFFu) std::abort();  // pixels are 0x00RRGGBB
    }
    platform::DeleteBitmap(bitmap);
    if (platform::LiveBitmapCount() != 0) std::abort();
    return 0;
}
