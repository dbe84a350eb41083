// Reading one member of the open archive: its stored bytes from the archive file, decoded,
// the whole member or only its first bytes.
#pragma once
#include <cstdint>

#include "support/archive_entry.h"

namespace platform {
class RegularFile;
}

// A compressed member is unpacked into a buffer of its stated size at once when that size is
// at most MEMBER_UNPACK_FREE_BYTES or MEMBER_UNPACK_RATIO times its stored bytes (the game's
// own members stay under both: flat pictures of 128 KiB reach about 340 times, the larger
// ones less than 40). Past both, the buffer grows with what its stream gives, so a member
// whose stated size is far past what it unpacks to never costs its stated size.
constexpr uint32_t MEMBER_UNPACK_FREE_BYTES = uint32_t(4) << 20;
constexpr uint32_t MEMBER_UNPACK_RATIO = 64;

// Reads and decodes the first `want` bytes of a member (at most ArchiveMemberLength(entry),
// which reads it whole) from the archive file. Only the stored bytes those need are read,
// and a compressed member is inflated only that far; read whole, a compressed member is
// served only when it unpacks to exactly its unpacked size, and its head only when its
// stream gives it. Answers the bytes (malloc'd, at least one byte allocated, so that an
// empty member still has data) with their count in `size`, or null with nothing left
// allocated.
uint8_t* ReadArchiveMember(const ArchiveEntry& entry, platform::RegularFile& archive, uint32_t want,
                           const ByteScrambler& scrambler, const IceCipher& cipher, uint32_t& size);
