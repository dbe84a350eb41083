#include "support/archive_entry.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "support/archive_config.h"
#include "support/archive_workers.h"
#include "support/byte_scrambler.h"
#include "support/byte_order.h"
#include "support/ice_cipher.h"
#include "support/memory_compression.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A member is decoded in parts of this many bytes: a multiple of the scrambler's table, so
// every part starts at table index 0 as a whole-member pass would have it there, and small
// enough that each part is deciphered and then descrambled while it is still in the cache.
constexpr uint32_t DECODE_PART = 16 * 1024;
static_assert(DECODE_PART % SCRAMBLE_TABLE_SIZE == 0 && DECODE_PART % 8 == 0);
// From this many stored bytes on, an enciphered member's parts are shared out to the helper
// threads; below it waking them costs more than it saves. Descrambling alone runs at memory
// speed and is never shared.
constexpr uint32_t SHARED_DECODE_MIN = 64 * 1024;

struct MemberDecode {
    uint8_t* bytes;
    uint32_t length;
    uint32_t encipheredEnd;  // the whole 8-byte blocks end here; 0 when nothing is enciphered
    const ByteScrambler* scrambler;
    const IceCipher* cipher;
};

void DecodePart(void* context, size_t part) {
    const MemberDecode& m = *static_cast<const MemberDecode*>(context);
    uint32_t begin = uint32_t(part) * DECODE_PART;
    uint32_t end = m.length - begin < DECODE_PART ? m.length : begin + DECODE_PART;
    uint32_t blocksEnd = end < m.encipheredEnd ? end : m.encipheredEnd;
    if (blocksEnd > begin) m.cipher->DecryptBlocks(m.bytes + begin, (blocksEnd - begin) / 8);
    m.scrambler->Apply(m.bytes + begin, m.bytes + begin, end - begin);
}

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
    // The last length % 8 bytes are not enciphered, nor is a member of fewer than 8 bytes.
    bool enciphered = (flags & ARCHIVE_ENCIPHERED) && length >= 8;
    if (enciphered && !cipher.keySchedule) return false;
    // An empty member has nothing to descramble; only a scrambler without its table fails.
    if (!scrambler.table || (length > 0 && !bytes)) return false;
    if (length == 0) return true;
    // Blocks are deciphered independently (code book), so the parts can go in any order.
    MemberDecode decode{bytes, length, enciphered ? length & ~7u : 0, &scrambler, &cipher};
    size_t parts = (size_t(length) + DECODE_PART - 1) / DECODE_PART;
    if (!enciphered || length < SHARED_DECODE_MIN)
        for (size_t part = 0; part < parts; ++part) DecodePart(&decode, part);
    else
        RunArchiveParts(parts, DecodePart, &decode);
    return true;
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
    for (int i = 0; i < 40; ++i) key[i % 8] = ARCHIVE_KEY_CONSTANT[i % 8] ^ table[i];  // later bytes replace earlier ones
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
