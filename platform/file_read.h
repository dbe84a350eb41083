// A whole file read into memory, for the loaders that decode from bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The bytes of a regular file of at most maxBytes; false, as for a missing file, when it
// cannot be opened or read to its end, is no regular file (a folder, a device, a pipe) or
// is longer than maxBytes. Each caller passes the largest file its format can have, so
// nothing is allocated for more than that.
bool ReadFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>* bytes);

}  // namespace platform
