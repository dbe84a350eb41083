// A port of the loopback for one run's network tests.
#pragma once
#include <cstdint>

// A UDP port of the loopback that no one holds now (0 if none could be had), for a run's
// session discovery: runs side by side never meet.
uint16_t FreeLoopbackPort();
