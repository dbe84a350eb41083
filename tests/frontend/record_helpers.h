// Byte-level helpers shared by the record tests.
#pragma once
#include <cstdint>
#include <string>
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
