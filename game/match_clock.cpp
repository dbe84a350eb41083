/*
 * Cuts the engine timer to 32 bits; counts 0 and 1 both read as 1.
 */
#include "game/match_clock.h"

#include "engine/timer.h"

uint32_t PoolClock() {
    uint32_t now = uint32_t(hires_timer.GetMilliseconds());
    return now ? now : 1;
}
