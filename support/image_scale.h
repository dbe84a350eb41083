// The lookup tables of bilinear scaling and the row blends of tiling.
#pragma once
#include <array>
#include <cstdint>

// Weights of the four neighbours of a sub-pixel position: entry group * 256 + fy * 16 + fx
// (group 0 the pixel, 1 its right neighbour, 2 the one below, 3 below right), each the
// integer part of weight x 255.5, shifted left by 8 to index a row of `scale_products`.
extern const std::array<uint32_t, 1024> scale_weights;
// (a x b) >> 8 at a x 256 + b.
extern const std::array<uint8_t, 65536> scale_products;

// Puts `count` bytes of `src` over `dst`, both of `format` 15, 17 or 32, by their alpha.
void BlendRow(int32_t format, uint8_t* dst, const uint8_t* src, int32_t count);
// The same for a source of format 14, 15, 16 or 17 over a destination of another 16-bit
// format; sources without alpha (14, 16) are drawn opaque.
void BlendRowMixed(int32_t srcFormat, int32_t dstFormat, uint8_t* dst, const uint8_t* src, int32_t count);
