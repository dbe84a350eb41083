// Table-driven inverse square root for the per-vertex light model: about 12 bits exact,
// no square root and no division.
#pragma once
#include <cstdint>

constexpr int INV_SQRT_TABLE_SIZE = 8192;

// The mantissas of 1 / sqrt(x) for x in [0.5, 2.0), filled before the program's entry.
extern uint32_t inv_sqrt_table[INV_SQRT_TABLE_SIZE];

// 1 / sqrt(v) for a positive normal float.
float FastInverseSqrt(float v);
