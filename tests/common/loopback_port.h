// A port of the loopback for one run's network tests.
#pragma once
#include <cstdint>
#include <string>

// A UDP port of the loopback that no one holds now (0 if none could be had), for a run's
// session discovery: runs side by side never meet.
uint16_t FreeLoopbackPort();
// A loopback address of its own for a machine of this run (127.1.0.2 onwards, 127.0.0.1 left
// to the system's choice), and `count` - 1 more after it in its last part: a host tells
// machines apart by their addresses, and each may hold only a few of its connections.
std::string LoopbackAddress(int count = 1);
