/*
 * Converts a whole archive image between its stored form and one with readable entry fields and
 * member bytes. Both directions copy the input, then follow the chain of entries and rewrite each
 * entry and its data in place, so sizes and offsets stay the same and bytes outside the chain are
 * carried over. The walk reads from the untouched input while the changes go to the copy.
 */
#include "tools/lib/archive_plain_image.h"

#include <cstring>
#include <functional>
#include <unordered_set>

#include "support/archive_entry.h"
#include "support/byte_scrambler.h"
#include "support/ice_cipher.h"
#include "tools/lib/archive_writer.h"

namespace {

// The offset of the first entry, or 0 when the image has no complete header.
uint32_t FirstEntry(const std::vector<uint8_t>& image) {
    const void* zero = image.empty() ? nullptr : std::memchr(image.data(), 0, image.size());
    if (!zero) return 0;
    // The header follows a zero-terminated prefix: with the zero at index 9, the first entry is at
    // 10 + ARCHIVE_HEADER_SIZE.
    uint64_t first = uint64_t(static_cast<const uint8_t*>(zero) - image.data()) + 1 + ARCHIVE_HEADER_SIZE;
    return first > image.size() || first > UINT32_MAX ? 0 : uint32_t(first);
}

// Walks the chain as the reader does; `visit` gets each entry's offset and answers the
// entry whose next offset continues the walk.
void WalkChain(const std::vector<uint8_t>& image, const std::function<ArchiveEntry(uint32_t)>& visit) {
    uint32_t offset = FirstEntry(image);
    if (!offset) return;
    std::unordered_set<uint32_t> visited;
    const size_t maxEntries = image.size() / ARCHIVE_ENTRY_SIZE;
    // The sum is 64-bit so a large offset cannot wrap. The visited set ends a chain that loops
    // back.
    while (uint64_t(offset) + ARCHIVE_ENTRY_SIZE <= image.size() && visited.size() < maxEntries &&
           visited.insert(offset).second)
        offset = visit(offset).nextOffset;
}

// The stored bytes of an entry that lie inside the image.
uint32_t StoredLength(const ArchiveEntry& entry, size_t imageSize) {
    if (entry.dataOffset >= imageSize) return 0;
    // For a 1000-byte image, data at 900 with a stored size of 200 gives 100.
    uint64_t end = uint64_t(entry.dataOffset) + entry.storedSize;
    return uint32_t((end > imageSize ? imageSize : end) - entry.dataOffset);
}

}  // namespace

std::vector<uint8_t> ArchiveToPlainImage(const std::vector<uint8_t>& archive) {
    std::vector<uint8_t> plain = archive;
    ByteScrambler scrambler;
    IceCipher cipher(0);
    KeyArchiveCipher(cipher);
    WalkChain(archive, [&](uint32_t offset) {
        ArchiveEntry entry;
        // Decoding reads the archive, and the fields then overwrite the same place in the copy.
        DecodeArchiveEntry(archive.data() + offset, scrambler, entry);
        WriteArchiveEntryFields(entry, plain.data() + offset);
        DecodeMemberBytes(entry.flags, plain.data() + entry.dataOffset, StoredLength(entry, plain.size()), scrambler,
                          cipher);
        return entry;
    });
    return plain;
}

std::vector<uint8_t> PlainImageToArchive(const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> archive = plain;
    ByteScrambler scrambler;
    IceCipher cipher(0);
    KeyArchiveCipher(cipher);
    WalkChain(plain, [&](uint32_t offset) {
        ArchiveEntry entry;
        // The fields are read from the plain input, since the copy's entry is about to be encoded.
        ReadArchiveEntryFields(plain.data() + offset, entry);
        EncodeArchiveEntry(entry, scrambler, archive.data() + offset);
        // The entry's own flag decides whether its bytes are enciphered.
        EncodeMemberBytes(archive.data() + entry.dataOffset, StoredLength(entry, archive.size()),
                          entry.flags & ARCHIVE_ENCIPHERED, scrambler, cipher);
        return entry;
    });
    return archive;
}
