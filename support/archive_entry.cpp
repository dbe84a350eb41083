#include "support/archive_entry.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "support/archive_config.h"
#include "support/archive_workers.h"
#include "support/byte_scrambler.h"
#include "support/byte_order.h"
#include "support/ice_cipher.h"
#include "support/memory_compression.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A member is decoded in parts of ARCHIVE_PART_SIZE bytes: a multiple of the scrambler's
// table, so every part starts at table index 0 as a whole-member pass would have it there,
// and small enough that each part is deciphered and then descrambled while it is still in
// the cache.
static_assert(ARCHIVE_PART_SIZE % SCRAMBLE_TABLE_SIZE == 0 && ARCHIVE_PART_SIZE % 8 == 0);
// From this many stored bytes on, an enciphered member's parts are shared out to the helper
// threads; below it waking them costs more than it saves. Descrambling alone runs at memory
// speed and is never shared.
constexpr uint32_t SHARED_DECODE_MIN = 64 * 1024;

// Deciphers the whole blocks of a part that lie before `encipheredEnd`, then descrambles it.
void DecodePart(const IceCipher& cipher, const uint8_t* table, uint32_t encipheredEnd, uint8_t* part, uint32_t offset,
                uint32_t size) {
    uint32_t blocksEnd = offset + size < encipheredEnd ? offset + size : encipheredEnd;
    if (blocksEnd > offset) cipher.DecryptBlocks(part, (blocksEnd - offset) / 8);
    ByteScrambler::ApplyTable(table, part, part, size);
}

// The decoding of one enciphered member on the helper threads, with its own copies of the
// keys: a helper may still finish a part that the caller took over after the caller has
// moved on and the shared keys have changed or gone.
class MemberDecodeJob : public ArchivePartJob {
public:
    MemberDecodeJob(const IceCipher& source, const ByteScrambler& scrambler)
        : cipher(source.rounds == 8 ? 0 : source.size) {
        if (cipher.keySchedule && cipher.rounds == source.rounds)
            std::memcpy(cipher.keySchedule, source.keySchedule, sizeof(uint32_t) * 3 * size_t(source.rounds));
        std::memcpy(table, scrambler.table, SCRAMBLE_TABLE_SIZE);
    }
    ~MemberDecodeJob() override { explicit_bzero(table, sizeof table); }
    bool Ready() const { return cipher.keySchedule != nullptr; }

    void Work(uint8_t* part, uint32_t offset, uint32_t size) const override {
        DecodePart(cipher, table, encipheredEnd, part, offset, size);
    }

    uint32_t encipheredEnd = 0;

private:
    IceCipher cipher;
    uint8_t table[SCRAMBLE_TABLE_SIZE];
};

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
    uint32_t encipheredEnd = enciphered ? length & ~7u : 0;
    if (enciphered && length >= SHARED_DECODE_MIN) {
        auto job = std::make_shared<MemberDecodeJob>(cipher, scrambler);
        if (job->Ready()) {
            job->bytes = bytes;
            job->length = length;
            job->encipheredEnd = encipheredEnd;
            RunArchiveParts(job);
            return true;
        }
    }
    for (uint32_t offset = 0; offset < length; offset += ARCHIVE_PART_SIZE)
        DecodePart(cipher, scrambler.table, encipheredEnd, bytes + offset, offset,
                   length - offset < ARCHIVE_PART_SIZE ? length - offset : ARCHIVE_PART_SIZE);
    return true;
}

bool DecodeMemberPart(uint32_t flags, uint8_t* part, uint32_t offset, uint32_t length, uint32_t storedSize,
                      const ByteScrambler& scrambler, const IceCipher& cipher) {
    bool enciphered = (flags & ARCHIVE_ENCIPHERED) && storedSize >= 8;
    if (enciphered && !cipher.keySchedule) return false;
    if (!scrambler.table || (length > 0 && !part)) return false;
    if (offset % SCRAMBLE_TABLE_SIZE || offset % 8) return false;
    uint32_t encipheredEnd = enciphered ? storedSize & ~7u : 0;
    for (uint32_t at = 0; at < length; at += ARCHIVE_PART_SIZE)
        DecodePart(cipher, scrambler.table, encipheredEnd, part + at, offset + at,
                   length - at < ARCHIVE_PART_SIZE ? length - at : ARCHIVE_PART_SIZE);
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
