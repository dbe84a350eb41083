// Writes ".dat" archives that lstream reads: the packer program, the content builder, the
// tests and the fuzz seed maker share it. The same members and options always give the same
// bytes: the masks come from a seeded generator and every time is given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/archive_entry.h"

class ByteScrambler;
class IceCipher;

// 2000-01-01 00:00 UTC as a FILETIME: the default member time, so that output does not
// depend on when it was made.
constexpr uint64_t ARCHIVE_DEFAULT_FILETIME = 125911584000000000ULL;

enum class PackCompression {
    Never,
    IfSmaller,  // compressed only when the zlib stream is shorter than the data
    Always,     // even when it grows (for tests)
};

struct PackMember {
    std::string name;  // '/' separators
    std::vector<uint8_t> bytes;
    PackCompression compression = PackCompression::IfSmaller;
    bool encipher = true;
    uint64_t time = ARCHIVE_DEFAULT_FILETIME;
};

struct PackOptions {
    uint64_t seed = 1;  // for the header mask and the entry masks
    // Bytes before the NUL that ends the preamble; a NUL inside ends it early.
    std::string preamble = "Tavrinel data archive\r\n\x1a";
    // Writes the reserved header member first, so that an archive can always be opened
    // (and listed) through lstream.
    bool headerMember = true;
    int32_t compressionMode = 1;  // PackBuffer's mode: 1 is the best compression
};

// Where Build put an entry, and what it holds.
struct PackedEntry {
    uint32_t entryOffset = 0;
    ArchiveEntry entry;
};

class ArchiveWriter {
public:
    explicit ArchiveWriter(PackOptions options = {});

    // False for an empty name, one longer than the 260-byte name field (260 characters fill
    // it without a terminator) or one with a NUL in it.
    bool Add(PackMember member);
    size_t MemberCount() const { return members.size(); }

    // The archive: preamble, header, then each entry followed by its data, chained in the
    // order of Add. `placed` receives the entries in chain order.
    // Empty when the archive would pass 4 GB.
    std::vector<uint8_t> Build(std::vector<PackedEntry>* placed = nullptr) const;
    bool Write(const std::string& path, std::vector<PackedEntry>* placed = nullptr) const;

private:
    PackOptions options;
    std::vector<PackMember> members;
};

// The 316 bytes of an entry in the clear: the fields little-endian, the name NUL-padded.
void WriteArchiveEntryFields(const ArchiveEntry& entry, uint8_t* out);

// The 316 bytes of an entry as stored: fields, the first seven words masked, scrambled.
void EncodeArchiveEntry(const ArchiveEntry& entry, const ByteScrambler& scrambler, uint8_t* out);

// The member steps in writing order after compression, in place: scramble, then encipher
// whole blocks; the inverse of DecodeMemberBytes.
void EncodeMemberBytes(uint8_t* bytes, uint32_t length, bool encipher, const ByteScrambler& scrambler,
                       const IceCipher& cipher);

// The cipher keyed as lstream keys it.
void KeyArchiveCipher(IceCipher& cipher);

// For tests that damage archives: decode or re-encode (with its own masks) the entry stored
// at an offset of an archive image. False when the 316 bytes are not all inside it.
bool ReadArchiveEntryAt(const std::vector<uint8_t>& archive, uint32_t offset, ArchiveEntry& entry);
bool WriteArchiveEntryAt(std::vector<uint8_t>& archive, uint32_t offset, const ArchiveEntry& entry);

bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);
