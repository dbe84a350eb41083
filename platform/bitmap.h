// Bitmaps as the system loads them from ".bmp" files: device-independent files of 1, 4, 8,
// 16, 24 or 32 bits per pixel (uncompressed, or 16 and 32 bits with bit-field masks),
// bottom-up or top-down, held as 0x00RRGGBB pixels, top row first.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

struct BitmapRecord;
using Bitmap = BitmapRecord*;

// Null for a missing or unreadable file, a compression that is not supported, a size of 0
// or above 16384 in either direction, or pixel data that the file does not hold.
Bitmap LoadBitmapFile(const char* path);
Bitmap DecodeBitmapFile(const uint8_t* bytes, size_t size);
void DeleteBitmap(Bitmap bitmap);
// Bitmaps made and not yet deleted.
int32_t LiveBitmapCount();

int32_t BitmapWidth(Bitmap bitmap);
int32_t BitmapHeight(Bitmap bitmap);
// Row by row, top first; null for a null bitmap.
const uint32_t* BitmapPixels(Bitmap bitmap);

}  // namespace platform
