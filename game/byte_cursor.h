// Bounded little-endian reads over a whole file held in memory: the game's level, waypoint,
// animation and resource files are read this way, so that a short file is noticed instead of
// leaving fields half filled.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/byte_order.h"

class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : data(data), size(size) {}

    size_t Left() const { return size - at; }
    // False, taking nothing, when fewer than `count` bytes are left.
    bool Take(void* out, size_t count) {
        if (count > Left()) return false;
        if (count) std::memcpy(out, data + at, count);
        at += count;
        return true;
    }
    bool Int32(int32_t& out) {
        if (Left() < 4) return false;
        out = int32_t(ReadLE32(data + at));
        at += 4;
        return true;
    }
    bool Float(float& out) {
        if (Left() < 4) return false;
        uint32_t bits = ReadLE32(data + at);
        std::memcpy(&out, &bits, 4);
        at += 4;
        return true;
    }

    const uint8_t* data;
    size_t size;
    size_t at = 0;
};
