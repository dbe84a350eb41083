#include "support/byte_scrambler.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "support/archive_config.h"

ByteScrambler::ByteScrambler() {
    table = new (std::nothrow) uint8_t[SCRAMBLE_TABLE_SIZE];
    if (table) SetKey(reinterpret_cast<const uint8_t*>(ARCHIVE_PASSPHRASE), ARCHIVE_PASSPHRASE_LENGTH);
}

ByteScrambler::~ByteScrambler() {
    if (!table) return;
    // The table is key material; leave nothing of it in freed memory.
    explicit_bzero(table, SCRAMBLE_TABLE_SIZE);
    delete[] table;
    table = nullptr;
}

bool ByteScrambler::SetKey(const uint8_t* key, uint32_t length) {
    if (!key || length == 0 || !table) return false;
    for (uint32_t i = 0; i < SCRAMBLE_TABLE_SIZE; ++i) table[i] = uint8_t(i);
    uint32_t k = 0;  // runs on across passes
    for (int pass = 0; pass < SCRAMBLE_PASSES; ++pass) {
        for (uint32_t i = 0; i < SCRAMBLE_TABLE_SIZE; ++i) {
            table[i] = uint8_t((table[i] + pass + SCRAMBLE_ADDEND) * key[k]);
            uint32_t j = (i + SCRAMBLE_OFFSET) % SCRAMBLE_TABLE_SIZE;
            table[j] = uint8_t(table[j] + table[i] + key[length - 1 - k]);
            if (++k == length) k = 0;
        }
    }
    return true;
}

bool ByteScrambler::Apply(const uint8_t* source, uint8_t* destination, uint32_t length) const {
    if (!table || !source || !destination || length == 0) return false;
    ApplyTable(table, source, destination, length);
    return true;
}

void ByteScrambler::ApplyTable(const uint8_t* key, const uint8_t* source, uint8_t* destination, uint32_t length) {
    // Sixteen bytes at a time through local words: a byte loop over a table held by pointer
    // would reload the pointer for every byte, as the destination could overlap it. Each
    // word is read before it is written, so source and destination may be the same bytes.
    uint32_t done = 0;
    while (done < length) {
        uint32_t run = length - done < SCRAMBLE_TABLE_SIZE ? length - done : SCRAMBLE_TABLE_SIZE;
        const uint8_t* from = source + done;
        uint8_t* to = destination + done;
        uint32_t i = 0;
        for (; i + 16 <= run; i += 16) {
            uint64_t a[2], k[2];
            std::memcpy(a, from + i, 16);
            std::memcpy(k, key + i, 16);
            a[0] ^= k[0];
            a[1] ^= k[1];
            std::memcpy(to + i, a, 16);
        }
        for (; i < run; ++i) to[i] = uint8_t(from[i] ^ key[i]);
        done += run;
    }
}
