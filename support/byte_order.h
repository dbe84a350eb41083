// Byte order of the fields of the files the library reads and writes (archives, sounds,
// records, images) and of multi-byte pixels (little-endian).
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
inline void WriteLE32(uint8_t* p, uint32_t v) {
    WriteLE16(p, v & 0xFFFF);
    WriteLE16(p + 2, v >> 16);
}
