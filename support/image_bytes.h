// Byte order of multi-byte pixels (little-endian, image.h) and of the fields of image files.
#pragma once
#include <cstdint>

inline uint32_t ReadLE16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t ReadLE32(const uint8_t* p) { return ReadLE16(p) | ReadLE16(p + 2) << 16; }
inline uint32_t ReadBE16(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }
inline uint32_t ReadBE32(const uint8_t* p) { return ReadBE16(p) << 16 | ReadBE16(p + 2); }
inline void WriteLE16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
