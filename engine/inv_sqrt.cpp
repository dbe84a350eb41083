#include "engine/inv_sqrt.h"

#include <bit>
#include <cmath>

uint32_t inv_sqrt_table[INV_SQRT_TABLE_SIZE];

namespace {
// Fills the table during static initialisation; nothing reads it from another static
// constructor, so the order among translation units does not matter.
struct InvSqrtTableBuilder {
    InvSqrtTableBuilder() {
        for (uint32_t i = 0; i < uint32_t(INV_SQRT_TABLE_SIZE); ++i) {
            float x = std::bit_cast<float>(0x3F000000u | (i << 11));
            float y = float(1.0 / std::sqrt(double(x)));
            inv_sqrt_table[i] = (std::bit_cast<uint32_t>(y) + 0x200) & 0x7FF800;
        }
        // x = 1.0 rounds to a zero mantissa; all twelve bits set keeps the result below 1.
        inv_sqrt_table[4096] = 0x7FF800;
    }
} inv_sqrt_table_builder;
}  // namespace

float FastInverseSqrt(float v) {
    uint32_t b = std::bit_cast<uint32_t>(v);
    uint32_t bits = ((0x5F000000u - ((b >> 1) & 0x3FC00000u)) & 0xFF800000u) | inv_sqrt_table[(b >> 11) & 0x1FFF];
    return std::bit_cast<float>(bits);
}
