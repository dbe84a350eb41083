// A whole file read into memory, for the loaders that decode from bytes.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// The file's bytes; false when it cannot be opened or read to its end (a folder, for one).
bool ReadFileBytes(const char* path, std::vector<uint8_t>* bytes);

}  // namespace platform
