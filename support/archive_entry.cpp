#include "support/archive_entry.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "support/archive_config.h"
#include "support/byte_scrambler.h"
#include "support/byte_order.h"
#include "support/ice_cipher.h"
#include "support/memory_compression.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

void ReadArchiveEntryFields(const uint8_t* bytes, ArchiveEntry& entry) {
    namespace layout = archive_entry_layout;
    entry.flags = ReadLE32(bytes + layout::FLAGS);
    entry.dataOffset = ReadLE32(bytes + layout::DATA_OFFSET);
    entry.storedSize = ReadLE32(bytes + layout::STORED_SIZE);
    entry.unpackedSize = ReadLE32(bytes + layout::UNPACKED_SIZE);
    entry.nextOffset = ReadLE32(bytes + layout::NEXT_OFFSET);
    entry.time = uint64_t(ReadLE32(bytes + layout::TIME)) | uint64_t(ReadLE32(bytes + layout::TIME + 4)) << 32;
    std::memcpy(entry.name, bytes + layout::NAME, layout::NAME_SIZE);
    entry.name[layout::NAME_SIZE] = 0;
    for (uint32_t i = 0; i < layout::MASK_WORDS; ++i) entry.mask[i] = ReadLE32(bytes + layout::MASK + 4 * i);
}

bool DecodeArchiveEntry(const uint8_t* stored, const ByteScrambler& scrambler, ArchiveEntry& entry) {
    namespace layout = archive_entry_layout;
    uint8_t bytes[ARCHIVE_ENTRY_SIZE];
    if (!scrambler.Apply(stored, bytes, ARCHIVE_ENTRY_SIZE)) return false;
    // XOR of little-endian words is the XOR of their bytes.
    for (uint32_t i = 0; i < 4 * layout::MASK_WORDS; ++i) bytes[i] ^= bytes[layout::MASK + i];
    ReadArchiveEntryFields(bytes, entry);
    return true;
}

bool ArchiveEntryFits(const ArchiveEntry& entry, uint32_t archiveSize) {
    // 64-bit sums: an offset plus a size may not wrap around into the file.
    if (uint64_t(entry.dataOffset) + entry.storedSize > archiveSize) return false;
    if (entry.flags & ARCHIVE_COMPRESSED) return entry.unpackedSize <= MaxUnpackedSize(entry.storedSize);
    return true;
}

bool DecodeMemberBytes(uint32_t flags, uint8_t* bytes, uint32_t length, const ByteScrambler& scrambler,
                       const IceCipher& cipher) {
    if ((flags & ARCHIVE_ENCIPHERED) && length >= 8) {
        if (!cipher.keySchedule) return false;
        cipher.DecryptBlocks(bytes, length / 8);  // the last length % 8 bytes are not enciphered
    }
    // An empty member has nothing to descramble; only a scrambler without its table fails.
    return scrambler.table && (length == 0 || scrambler.Apply(bytes, bytes, length));
}

uint8_t* DecodeArchiveMember(const ArchiveEntry& entry, uint8_t* stored, const ByteScrambler& scrambler,
                             const IceCipher& cipher, uint32_t& size) {
    size = 0;
    if (!stored) return nullptr;
    uint32_t storedSize = entry.storedSize;
    if (!DecodeMemberBytes(entry.flags, stored, storedSize, scrambler, cipher)) {
        std::free(stored);
        return nullptr;
    }
    if (!(entry.flags & ARCHIVE_COMPRESSED)) {
        size = entry.unpackedSize < storedSize ? entry.unpackedSize : storedSize;
        return stored;
    }
    uint8_t* member = static_cast<uint8_t*>(std::malloc(entry.unpackedSize ? entry.unpackedSize : 1));
    if (!member || UnpackBuffer(stored, member, storedSize, entry.unpackedSize) != entry.unpackedSize) {
        std::free(member);
        std::free(stored);
        return nullptr;
    }
    std::free(stored);
    size = entry.unpackedSize;
    return member;
}

bool MakeArchiveCipherKey(const uint8_t* table, int length, uint8_t key[8]) {
    if (!table || length != 40) return false;
    for (int i = 0; i < 40; ++i)
        key[i % 8] = ARCHIVE_KEY_CONSTANT[i % 8] ^ table[i];  // later bytes replace earlier ones
    return true;
}

bool ArchiveNamesEqual(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
        if (!*a) return true;
    }
}

void DescribeArchiveEntry(const ArchiveEntry& entry, ArchiveListItem& item) {
    bool compressed = entry.flags & ARCHIVE_COMPRESSED, enciphered = entry.flags & ARCHIVE_ENCIPHERED;
    item.kind = (compressed ? ARCHIVE_KIND_COMPRESSED : 0) | (enciphered ? ARCHIVE_KIND_ENCIPHERED : 0);
    // Times before 1970 or beyond what the calendar functions take leave the fields zero.
    item.second = item.minute = item.hour = item.day = item.month = 0;
    item.year = 0;
    if (entry.time < FILETIME_UNIX_EPOCH) return;
    std::time_t seconds = std::time_t((entry.time - FILETIME_UNIX_EPOCH) / FILETIME_TICKS_PER_SECOND);
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return;
    item.second = uint8_t(local.tm_sec);
    item.minute = uint8_t(local.tm_min);
    item.hour = uint8_t(local.tm_hour);
    item.day = uint8_t(local.tm_mday);
    item.month = uint8_t(local.tm_mon + 1);
    item.year = uint16_t(local.tm_year + 1900);
}
