// A port of the loopback for one run's network tests.
#pragma once
#include <cstdint>
#include <string>

// A UDP port that no one holds now on any address (0 if none could be had), for a run's
// session discovery: runs side by side never meet. It lies below the system's ephemeral
// range, so no socket bound to port 0 takes it before the run's machine binds it.
uint16_t FreeLoopbackPort();
// A loopback address of its own for a machine of this run (127.1.0.2 onwards, 127.0.0.1 left
// to the system's choice), and `count` - 1 more after it in its last part: a host tells
// machines apart by their addresses, and each may hold only a few of its connections.
std::string LoopbackAddress(int count = 1);
