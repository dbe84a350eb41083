// The match's clock in milliseconds, read by the players, bots, flags, guns, splats and the
// head-up display for every time they keep.
#pragma once
#include <cstdint>

// The low 32 bits of the match clock, never 0 (0 marks a time not set, such as a free splat
// slot, and the 32-bit count passes 0 once every 49.7 days).
uint32_t PoolClock();
