// A process's resident memory, as the system counts it (/proc/<pid>/status, VmRSS).
#pragma once
#include <sys/types.h>

#include <cstddef>

// The resident bytes of the process `pid` (0: this one); 0 when they cannot be read.
size_t ResidentBytesOf(pid_t pid = 0);
inline size_t ResidentBytes() { return ResidentBytesOf(0); }
