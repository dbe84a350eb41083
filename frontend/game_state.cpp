/*
 * Defines the one shared network failure flag, which starts out clear.
 */
#include "frontend/game_state.h"

int32_t network_failed = 0;
