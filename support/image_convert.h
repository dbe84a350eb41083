// Row converters between pixel formats. Counts are source bytes for packed sources and
// pixels for palette sources (which take the 768-byte palette as well). Every pixel of a
// row is converted, an odd last pixel of a 16-bit row included.
#pragma once
#include <cstdint>

// Palette sources (formats 8 and 11).
void ConvertRowPaletteTo15(uint8_t* dst, const uint8_t* src, int32_t count, const uint8_t* palette);
void ConvertRowPaletteTo16(uint8_t* dst, const uint8_t* src, int32_t count, const uint8_t* palette);
void ConvertRowPaletteTo24(uint8_t* dst, const uint8_t* src, int32_t count, const uint8_t* palette);
void ConvertRowPaletteTo32(uint8_t* dst, const uint8_t* src, int32_t count, const uint8_t* palette);

// Direct converters between formats 15, 16, 24 and 32.
void ConvertRow15To16(uint8_t* dst, const uint8_t* src, int32_t count);
void ConvertRow15To24(uint8_t* dst, const uint8_t* src, int32_t count);
void ConvertRow15To32(uint8_t* dst, const uint8_t* src, int32_t count);
void ConvertRow16To15(uint8_t* dst, const uint8_t* src, int32_t count);
void ConvertRow16To24(uint8_t* dst, const uint8_t* src, int32_t count);
void ConvertRow16To32(uint8_t* dst, const uint8_t* src, int32_t count);
void ConvertRow24To15(uint8_t* dst, const uint8_t* src, int32_t count);
void ConvertRow24To16(uint8_t* dst, const uint8_t* src, int32_t count);
void ConvertRow24To32(uint8_t* dst, const uint8_t* src, int32_t count);
void ConvertRow32To15(uint8_t* dst, const uint8_t* src, int32_t count);
void ConvertRow32To16(uint8_t* dst, const uint8_t* src, int32_t count);
void ConvertRow32To24(uint8_t* dst, const uint8_t* src, int32_t count);

// Formats 9, 10, 14 and 17 reach the others through 32 bits.
void ExpandRowGray8To32(uint8_t* dst, const uint8_t* src, int32_t count);
void ExpandRow332To32(uint8_t* dst, const uint8_t* src, int32_t count);
void ExpandRowX1555To32(uint8_t* dst, const uint8_t* src, int32_t count);
void ExpandRow4444To32(uint8_t* dst, const uint8_t* src, int32_t count);
void PackRow32ToGray8(uint8_t* dst, const uint8_t* src, int32_t count);
void PackRow32To332(uint8_t* dst, const uint8_t* src, int32_t count);
void PackRow32ToX1555(uint8_t* dst, const uint8_t* src, int32_t count);
void PackRow32To4444(uint8_t* dst, const uint8_t* src, int32_t count);
// With error diffusion; the errors restart at every multiple of `width` pixels.
void PackRow32To4444Dithered(uint8_t* dst, const uint8_t* src, int32_t count, int32_t width);

// The rest of the family, not used by the library itself: a byte copy and horizontal
// doublers that write every source pixel twice (count in source bytes).
void CopyRow(uint8_t* dst, const uint8_t* src, int32_t count);
void DoubleRow8(uint8_t* dst, const uint8_t* src, int32_t count);
void DoubleRow16(uint8_t* dst, const uint8_t* src, int32_t count);
void DoubleRow24(uint8_t* dst, const uint8_t* src, int32_t count);
void DoubleRow32(uint8_t* dst, const uint8_t* src, int32_t count);

// Shifts hue (with wrap-around), lightness and saturation (clamped) of `count` 32-bit
// pixels; the offsets are 15-bit fixed point (32768 = full scale).
void AdjustHlsPixels(uint8_t* pixels, int32_t count, int32_t hue, int32_t lightness, int32_t saturation);
