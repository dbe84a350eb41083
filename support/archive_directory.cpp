#include "support/archive_directory.h"

#include <cstring>
#include <new>
#include <unordered_set>

#include "platform/file_read.h"

platform::RegularFile* archive_stream = nullptr;
std::string archive_name;
uint32_t archive_size = 0;
std::vector<ArchiveEntry> archive_directory;
ByteScrambler* archive_scrambler = nullptr;
IceCipher archive_cipher(0);
NodeList archive_listing;

namespace {

constexpr uint32_t HEADER_SEARCH_BLOCK = 1024;
constexpr size_t MAX_MEMBER_NAME = 259;

// Nothing closes the last archive during the run; this empties the shared state at exit.
// It is defined after the state, so it is destroyed before it.
struct ArchiveStateAtExit {
    ~ArchiveStateAtExit() {
        archive_listing.DeleteAll();
        archive_directory.clear();
        delete archive_scrambler;
        archive_scrambler = nullptr;
        delete archive_stream;
        archive_stream = nullptr;
        archive_name.clear();
    }
} archive_state_at_exit;

}  // namespace

uint32_t FindArchiveHeader(const char* archiveFileName) {
    if (!archiveFileName) return 0;
    platform::RegularFile file(archiveFileName);
    if (!file.IsOpen()) return 0;
    // The preamble ends at the first NUL of the file, wherever it lies.
    char block[HEADER_SEARCH_BLOCK];
    uint64_t zero = 0;
    for (uint64_t blockStart = 0;; blockStart += sizeof block) {
        size_t got = file.Read(block, sizeof block);
        if (file.Bad() || got == 0) return 0;
        if (const void* hit = std::memchr(block, 0, got)) {
            zero = blockStart + uint64_t(static_cast<const char*>(hit) - block);
            break;
        }
        if (got < sizeof block) return 0;  // end of file
    }
    uint8_t header[ARCHIVE_HEADER_SIZE];
    if (!file.Seek(int64_t(zero + 1), SEEK_SET) || file.Read(header, sizeof header) != sizeof header) return 0;
    for (int i = 0; i < 8; ++i)
        if (uint8_t(header[i] ^ header[8 + i]) != uint8_t(ARCHIVE_MAGIC[i])) return 0;
    uint64_t first = zero + 1 + ARCHIVE_HEADER_SIZE;
    return first > UINT32_MAX ? 0 : uint32_t(first);
}

bool ReadArchiveDirectory(uint32_t firstEntryOffset) {
    if (!archive_stream || archive_name.empty() || !archive_scrambler) return false;
    const int64_t end = archive_stream->Length();
    // Offsets are 32-bit: nothing past 4 GB can be reached.
    archive_size = end < 0 ? 0 : end > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(end);
    if (firstEntryOffset >= archive_size) return true;

    // A sound chain holds at most one entry per 316 bytes of file and never visits an offset
    // twice; a damaged one that loops back or overlaps itself ends there.
    const size_t maxEntries = archive_size / ARCHIVE_ENTRY_SIZE;
    std::unordered_set<uint32_t> visited;
    uint8_t stored[ARCHIVE_ENTRY_SIZE];
    uint32_t offset = firstEntryOffset;
    while (offset < archive_size && archive_directory.size() < maxEntries && visited.insert(offset).second) {
        if (!archive_stream->Seek(int64_t(offset), SEEK_SET) ||
            archive_stream->Read(stored, sizeof stored) != sizeof stored)
            break;
        ArchiveEntry entry;
        if (!DecodeArchiveEntry(stored, *archive_scrambler, entry)) break;
        archive_directory.push_back(entry);
        offset = entry.nextOffset;
    }
    return true;
}

const ArchiveEntry* FindArchiveEntry(const char* memberName) {
    if (!memberName) return nullptr;
    size_t length = strnlen(memberName, MAX_MEMBER_NAME + 1);
    if (length == 0 || length > MAX_MEMBER_NAME) return nullptr;
    for (auto it = archive_directory.rbegin(); it != archive_directory.rend(); ++it)
        if (ArchiveNamesEqual(it->name, memberName)) return &*it;
    return nullptr;
}

bool EnsureArchiveScrambler() {
    if (!archive_scrambler) archive_scrambler = new (std::nothrow) ByteScrambler;
    if (archive_scrambler && !archive_scrambler->table) {
        delete archive_scrambler;
        archive_scrambler = nullptr;
    }
    return archive_scrambler != nullptr;
}
