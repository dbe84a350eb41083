// Byte-level helpers shared by the record tests.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frontend/records.h"

inline std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(uint8_t(v >> (8 * i)));
    return s;
}

inline uint32_t ReadLe32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
    return v;
}

// The text fields of each record image: offset and width.
using TextFields = std::vector<std::pair<size_t, size_t>>;
inline const TextFields PLAYER_TEXTS = {{0, 31},   {31, 41},  {76, 16},  {96, 15},  {111, 63},
                                        {174, 15}, {189, 15}, {204, 15}, {219, 15}, {234, 127}};
inline const TextFields WEAPON_TEXTS = {{0, 31},   {31, 31},  {62, 31},  {93, 31},
                                        {128, 31}, {159, 31}, {190, 31}, {221, 31}};
inline const TextFields ARENA_TEXTS = {{0, 31}, {31, 15}, {46, 400}, {446, 1024}};

template <typename Record> std::string Image(const Record& record) {
    std::string bytes(RecordSize<Record>::value, '\0');
    EncodeRecord(record, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

// A record file: the stated count, then the given record images, then any extra bytes.
inline std::string RecordFile(uint32_t statedCount, const std::vector<std::string>& records,
                              const std::string& tail = "") {
    std::string file = Le32(statedCount);
    for (const std::string& r : records) file += r;
    return file + tail;
}
