#include "support/archive_member.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/file_read.h"
#include "support/archive_workers.h"

namespace {

// The stored bytes from the member's start on, `count` of them, in a buffer of its own.
uint8_t* ReadStored(const ArchiveEntry& entry, platform::RegularFile& archive, uint32_t count) {
    uint8_t* stored = static_cast<uint8_t*>(std::malloc(count ? count : 1));
    if (!stored) return nullptr;
    // The seek clears what an earlier short read left.
    if (!archive.Seek(int64_t(entry.dataOffset), SEEK_SET) || archive.Read(stored, count) != count) {
        std::free(stored);
        return nullptr;
    }
    return stored;
}

// Inflates the first `want` bytes of a compressed member, reading and decoding its stored
// bytes a part at a time, into a buffer that grows as they come. `whole`: they must be all
// of it, its stream ending right there.
uint8_t* InflateMember(const ArchiveEntry& entry, platform::RegularFile& archive, uint32_t want, bool whole,
                       const ByteScrambler& scrambler, const IceCipher& cipher, uint32_t& size) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return nullptr;
    uint32_t capacity = uint32_t(std::min<uint64_t>(
        want, std::max<uint64_t>(MEMBER_UNPACK_FREE_BYTES, uint64_t(entry.storedSize) * MEMBER_UNPACK_RATIO)));
    uint8_t* out = static_cast<uint8_t*>(std::malloc(capacity ? capacity : 1));
    std::unique_ptr<uint8_t[]> part(new (std::nothrow) uint8_t[ARCHIVE_PART_SIZE]);
    bool ok = out && part && archive.Seek(int64_t(entry.dataOffset), SEEK_SET);
    uint32_t produced = 0, readTo = 0;
    bool ended = false;
    uint8_t past = 0;  // where a whole member's stream would put a byte beyond its size
    while (ok && !ended) {
        if (stream.avail_in == 0) {
            if (readTo == entry.storedSize) {
                ok = false;  // the stream ends early
                break;
            }
            uint32_t n = std::min(ARCHIVE_PART_SIZE, entry.storedSize - readTo);
            if (archive.Read(part.get(), n) != n ||
                !DecodeMemberPart(entry.flags, part.get(), readTo, n, entry.storedSize, scrambler, cipher)) {
                ok = false;
                break;
            }
            readTo += n;
            stream.next_in = part.get();
            stream.avail_in = n;
        }
        if (produced == capacity && capacity < want) {
            uint32_t grown = uint32_t(std::min<uint64_t>(want, uint64_t(capacity) * 2));
            uint8_t* bigger = static_cast<uint8_t*>(std::realloc(out, grown));
            if (!bigger) {
                ok = false;
                break;
            }
            out = bigger;
            capacity = grown;
        }
        const bool beyond = produced == want;
        if (beyond && !whole) break;  // the head is in hand
        stream.next_out = beyond ? &past : out + produced;
        stream.avail_out = beyond ? 1 : capacity - produced;
        const uInt room = stream.avail_out;
        int status = inflate(&stream, Z_NO_FLUSH);
        if (beyond && stream.avail_out == 0) ok = false;  // longer than its size
        if (!beyond) produced += room - stream.avail_out;
        if (status == Z_STREAM_END)
            ended = true;
        else if (status != Z_OK && status != Z_BUF_ERROR)
            ok = false;
    }
    inflateEnd(&stream);
    // A stream that ends before `want` bytes leaves the member shorter than it says.
    if (!ok || produced != want || (whole && !ended)) {
        std::free(out);
        return nullptr;
    }
    size = want;
    return out;
}

}  // namespace

uint8_t* ReadArchiveMember(const ArchiveEntry& entry, platform::RegularFile& archive, uint32_t want,
                           const ByteScrambler& scrambler, const IceCipher& cipher, uint32_t& size) {
    size = 0;
    const uint32_t length = ArchiveMemberLength(entry);
    if (want > length) return nullptr;
    const bool whole = want == length;
    if (entry.flags & ARCHIVE_COMPRESSED) {
        const bool plausible = entry.unpackedSize <= MEMBER_UNPACK_FREE_BYTES ||
                               entry.unpackedSize <= uint64_t(entry.storedSize) * MEMBER_UNPACK_RATIO;
        if (!whole || !plausible) return InflateMember(entry, archive, want, whole, scrambler, cipher, size);
        uint8_t* stored = ReadStored(entry, archive, entry.storedSize);
        return stored ? DecodeArchiveMember(entry, stored, scrambler, cipher, size) : nullptr;
    }
    // The whole blocks that hold the bytes wanted: a block is deciphered only whole.
    uint32_t count = entry.storedSize;
    if (want < entry.storedSize) count = uint32_t(std::min<uint64_t>(entry.storedSize, (uint64_t(want) + 7) & ~7ull));
    uint8_t* bytes = ReadStored(entry, archive, count);
    if (!bytes) return nullptr;
    // The whole member goes through the shared pass (its helpers take the larger ones).
    bool decoded = count == entry.storedSize
                       ? DecodeMemberBytes(entry.flags, bytes, count, scrambler, cipher)
                       : DecodeMemberPart(entry.flags, bytes, 0, count, entry.storedSize, scrambler, cipher);
    if (!decoded) {
        std::free(bytes);
        return nullptr;
    }
    size = want;
    return bytes;
}
