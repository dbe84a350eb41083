#include "platform/file_read.h"

#include <cstdio>

namespace platform {

bool ReadFileBytes(const char* path, std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (!path || !*path) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    const bool whole = !std::ferror(file);
    std::fclose(file);
    if (!whole) bytes->clear();
    return whole;
}

}  // namespace platform
