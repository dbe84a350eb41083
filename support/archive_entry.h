// The ".dat" archive format: the header, the 316-byte directory entry, member decoding and
// the rows of an archive listing.
#pragma once
#include <cstdint>
#include <string>

#include "support/node_list.h"

class ByteScrambler;
class IceCipher;

// The header after the preamble: 8 masked magic bytes, then the 8 mask bytes.
inline constexpr char ARCHIVE_MAGIC[8] = {'k', 'P', 'a', 'k', '!', '3', '1', '7'};
constexpr uint32_t ARCHIVE_HEADER_SIZE = 16;
// Reserved member name: it names no content and listings leave it out.
inline constexpr char ARCHIVE_HEADER_MEMBER[] = "the lstream header";

enum ArchiveEntryFlags : uint32_t {
    ARCHIVE_ENCIPHERED = 1,  // whole 8-byte blocks are ICE-enciphered
    ARCHIVE_COMPRESSED = 2,  // the data is a zlib stream
};

// Where the fields lie in the 316 bytes of an entry.
namespace archive_entry_layout {
constexpr uint32_t FLAGS = 0;
constexpr uint32_t DATA_OFFSET = 4;
constexpr uint32_t STORED_SIZE = 8;
constexpr uint32_t UNPACKED_SIZE = 12;
constexpr uint32_t NEXT_OFFSET = 16;
constexpr uint32_t TIME = 20;
constexpr uint32_t NAME = 28;
constexpr uint32_t NAME_SIZE = 260;
constexpr uint32_t MASK = 288;
constexpr uint32_t MASK_WORDS = 7;  // they cover bytes 0-27
}  // namespace archive_entry_layout
constexpr uint32_t ARCHIVE_ENTRY_SIZE = 316;
static_assert(archive_entry_layout::NAME + archive_entry_layout::NAME_SIZE == archive_entry_layout::MASK);
static_assert(archive_entry_layout::MASK + 4 * archive_entry_layout::MASK_WORDS == ARCHIVE_ENTRY_SIZE);
static_assert(4 * archive_entry_layout::MASK_WORDS == archive_entry_layout::NAME);

// The FILETIME of 1970-01-01 00:00 UTC, and its ticks (100 ns) per second.
constexpr uint64_t FILETIME_UNIX_EPOCH = 116444736000000000ULL;
constexpr uint64_t FILETIME_TICKS_PER_SECOND = 10000000ULL;

// A decoded directory entry.
struct ArchiveEntry {
    uint32_t flags = 0;
    uint32_t dataOffset = 0;
    uint32_t storedSize = 0;
    uint32_t unpackedSize = 0;
    uint32_t nextOffset = 0;
    uint64_t time = 0;  // FILETIME: 100 ns since 1601-01-01 UTC
    // One byte more than the field: a name that fills the field without its terminator
    // still ends here.
    char name[archive_entry_layout::NAME_SIZE + 1] = {};
    uint32_t mask[archive_entry_layout::MASK_WORDS] = {};
};

// One row of an archive listing.
enum ArchiveListKind : int32_t {
    ARCHIVE_KIND_PLAIN = 0,
    ARCHIVE_KIND_COMPRESSED = 1,
    ARCHIVE_KIND_ENCIPHERED = 2,
    ARCHIVE_KIND_COMPRESSED_ENCIPHERED = 3,
};

class ArchiveListItem : public ListNode {
public:
    std::string name;
    uint32_t storedSize = 0;
    uint32_t unpackedSize = 0;
    int32_t kind = ARCHIVE_KIND_PLAIN;
    // The entry time in local time.
    uint8_t second = 0;
    uint8_t minute = 0;
    uint8_t hour = 0;
    uint8_t day = 0;
    uint8_t month = 0;
    uint16_t year = 0;
};

// Decodes the 316 stored bytes of an entry: descramble, unmask the first seven words, read
// the fields. False only when the scrambler has no table.
bool DecodeArchiveEntry(const uint8_t* stored, const ByteScrambler& scrambler, ArchiveEntry& entry);

// Reads the fields of an entry whose 316 bytes are already in the clear (descrambled and
// unmasked); the name is cut at the end of its field.
void ReadArchiveEntryFields(const uint8_t* bytes, ArchiveEntry& entry);

// Whether an entry's stored bytes lie inside an archive of archiveSize bytes and its
// unpacked size is one that zlib could produce from them; checked before any allocation.
bool ArchiveEntryFits(const ArchiveEntry& entry, uint32_t archiveSize);

// The largest output zlib can produce from `stored` bytes: deflate needs at least two bits
// per 258-byte match, plus the stream's header and a final block.
constexpr uint64_t MaxUnpackedSize(uint32_t stored) { return uint64_t(stored) * 1032 + 1032; }

// Takes the cipher and the scrambler off `length` stored bytes of a member in place: the
// whole 8-byte blocks are deciphered when the flags say so and there are at least 8 stored
// bytes, then everything is descrambled. A larger member is worked through in parts shared
// with the helper threads (support/archive_workers.h); the result is the same. False when a
// key it needs is missing.
bool DecodeMemberBytes(uint32_t flags, uint8_t* bytes, uint32_t length, const ByteScrambler& scrambler,
                       const IceCipher& cipher);

// The same for a part of a member's stored bytes: `length` bytes from `offset` on (a
// multiple of the scrambler's table and of the cipher's block) of a member of `storedSize`
// stored bytes, decoded as the whole member's pass decodes them there. A part that ends
// inside an enciphered block leaves that block's bytes wrong: parts end on a block or at the
// member's end.
bool DecodeMemberPart(uint32_t flags, uint8_t* part, uint32_t offset, uint32_t length, uint32_t storedSize,
                      const ByteScrambler& scrambler, const IceCipher& cipher);

// What a member serves: its unpacked size, but never more than the bytes an uncompressed
// member stores.
inline uint32_t ArchiveMemberLength(const ArchiveEntry& entry) {
    if (entry.flags & ARCHIVE_COMPRESSED) return entry.unpackedSize;
    return entry.unpackedSize < entry.storedSize ? entry.unpackedSize : entry.storedSize;
}

// Decodes a member's stored bytes: decipher whole blocks, descramble, unpack. `stored`
// (malloc'd, entry.storedSize bytes) is taken over. Answers the member (malloc'd, at least one
// byte allocated so that an empty member still has data) with its length in `size`, or null,
// having freed everything.
uint8_t* DecodeArchiveMember(const ArchiveEntry& entry, uint8_t* stored, const ByteScrambler& scrambler,
                             const IceCipher& cipher, uint32_t& size);

// The ICE key folded from the key table and constant: key byte (i mod 8) = constant byte
// (i mod 8) ^ table byte i, for i = 0 .. 39 in order. False unless length is 40.
bool MakeArchiveCipherKey(const uint8_t* table, int length, uint8_t key[8]);

// Member and archive names compare without case (ASCII).
bool ArchiveNamesEqual(const char* a, const char* b);

// Fills an item's kind and local calendar time from an entry.
void DescribeArchiveEntry(const ArchiveEntry& entry, ArchiveListItem& item);
