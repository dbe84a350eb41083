// The byte scrambler that covers archive directories and member data: a 1024-byte table
// derived from a passphrase, XORed over the data from index 0 on every call.
#pragma once
#include <cstdint>

constexpr uint32_t SCRAMBLE_TABLE_SIZE = 1024;

class ByteScrambler {
public:
    // Keyed with the archive passphrase. Without memory the object exists without a table
    // and every Apply fails.
    ByteScrambler();
    ~ByteScrambler();
    ByteScrambler(const ByteScrambler&) = delete;
    ByteScrambler& operator=(const ByteScrambler&) = delete;

    bool SetKey(const uint8_t* key, uint32_t length);
    // destination[i] = source[i] ^ table[i mod 1024]; source and destination may be the
    // same buffer. Fails, writing nothing, without a table, a buffer or a length.
    bool Apply(const uint8_t* source, uint8_t* destination, uint32_t length) const;
    // Apply with a copy of a table of SCRAMBLE_TABLE_SIZE bytes; all pointers present.
    static void ApplyTable(const uint8_t* table, const uint8_t* source, uint8_t* destination, uint32_t length);

    uint8_t* table = nullptr;
};
