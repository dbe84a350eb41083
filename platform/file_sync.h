// Making a written file durable: its bytes reach the disk before the caller relies on them
// (for instance before renaming it over the file it replaces).
#pragma once
#include <cstdio>

namespace platform {

// Flushes the stream's buffer and waits until the file's data is on the disk. False when
// either step fails; the stream stays open either way.
bool SyncFile(std::FILE* file);

}  // namespace platform
