/*
 * Serves reads either from an archive member decoded into memory or from a plain file. Open tries
 * the archive first and falls back to the plain file, and the other methods branch on which of the
 * two it left behind. The open archive, its directory, scrambler, cipher and listing are shared by
 * all streams, while the decoded bytes belong to one stream. Closing any stream drops the shared
 * scrambler and listing, so FindMember makes sure of a scrambler before it reads anything.
 */
#include "support/lstream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/file_read.h"
#include "support/archive_config.h"
#include "support/archive_directory.h"
#include "support/archive_member.h"

lstream::lstream() = default;

lstream::lstream(const char* fileName, int32_t openMode, int32_t protection, uint64_t maxMemberBytes,
                 LStreamBound bound) {
    Open(fileName, openMode, protection, maxMemberBytes, bound);
}

lstream::~lstream() { Close(); }

int lstream::Open(const char* fileName, int32_t, int32_t, uint64_t maxMemberBytes, LStreamBound bound) {
    Close();
    emptyName = 0;
    size = 0;
    position = 0;
    if (OpenArchiveMember(fileName, maxMemberBytes, bound)) {
        position = 0;
        fromArchive = 1;
        return 1;
    }
    fromArchive = 0;
    // Drops the scrambler that the failed archive try may have made. It leaves emptyName alone, so
    // an empty path still turns Seek, Read and Tell into no-ops.
    Close();
    // Binary or not reads the same bytes here.
    plainStream = new (std::nothrow) platform::RegularFile(fileName ? fileName : "");
    // Tells only that the file object was allocated; ask IsGood or IsBad about the file itself.
    return plainStream != nullptr;
}

const ArchiveEntry* lstream::FindMember(const char* path) {
    if (!path) return nullptr;
    size_t length = strnlen(path, LSTREAM_MAX_ARCHIVE_PATH);
    if (length >= LSTREAM_MAX_ARCHIVE_PATH) return nullptr;
    if (length == 0) {
        emptyName = 1;
        return nullptr;
    }
    // The first separator splits the path: "art.dat/ui\a.bin" means member "ui/a.bin" of
    // "art.dat". With nothing after the separator, no member is named.
    const char* separator = std::strpbrk(path, "/\\");
    if (!separator || separator[1] == 0) return nullptr;
    std::string archiveFile(path, separator);
    std::string member(separator + 1);

    uint32_t firstEntry = FindArchiveHeader(archiveFile.c_str());
    if (!firstEntry) return nullptr;
    if (!EnsureArchiveScrambler()) return nullptr;

    // An archive that is already open under this name is reused, without reading its directory
    // again.
    if (!archive_stream || !ArchiveNamesEqual(archive_name.c_str(), archiveFile.c_str())) {
        if (archive_stream) {
            // Closing the old archive runs Close on this stream, which destroys the
            // scrambler; the new directory cannot be read without it.
            CloseArchive();
            if (!EnsureArchiveScrambler()) return nullptr;
        }
        archive_stream = new (std::nothrow) platform::RegularFile(archiveFile.c_str());
        if (!archive_stream || !archive_stream->IsOpen()) {
            delete archive_stream;
            archive_stream = nullptr;
            return nullptr;
        }
        archive_name = archiveFile;
        // The shared cipher is keyed anew for each archive opened.
        SetArchiveKey(ARCHIVE_KEY_TABLE, int(ARCHIVE_KEY_TABLE_LENGTH));
        if (!ReadArchiveDirectory(firstEntry)) return nullptr;
    }

    for (char& c : member)
        if (c == '\\') c = '/';
    const ArchiveEntry* entry = FindArchiveEntry(member.c_str());
    // Sizes and offsets come from the file: refuse what it cannot hold before allocating.
    if (!entry || !ArchiveEntryFits(*entry, archive_size)) return nullptr;
    return entry;
}

// Leaves fromArchive to Open, and replaces `data` without freeing it, so the stream should be
// closed beforehand.
bool lstream::OpenArchiveMember(const char* path, uint64_t maxBytes, LStreamBound bound) {
    const ArchiveEntry* entry = FindMember(path);
    if (!entry) return false;
    // The bound is taken before anything of the member is read: a longer member is refused
    // or, for a head, read only as far as the bound.
    uint32_t want = ArchiveMemberLength(*entry);
    // With a 5000-byte member and a bound of 1024, LSTREAM_WHOLE refuses and LSTREAM_HEAD reads
    // 1024. The cast below loses nothing, because maxBytes is smaller than a 32-bit length here.
    if (want > maxBytes) {
        if (bound != LSTREAM_HEAD) return false;
        want = uint32_t(maxBytes);
    }
    uint32_t memberSize = 0;
    uint8_t* memberData =
        ReadArchiveMember(*entry, *archive_stream, want, *archive_scrambler, archive_cipher, memberSize);
    if (!memberData) return false;
    // The stream owns this memory from here on, and Close gives it back with std::free, so it must
    // come from malloc or its kin.
    data = memberData;
    size = memberSize;
    return true;
}

bool lstream::Exists(const char* fileName, uint64_t maxBytes) {
    lstream probe;
    const ArchiveEntry* entry = probe.FindMember(fileName);
    // The length is taken before the probe closes. A member over the bound falls through to the
    // plain file, as it does in Open with LSTREAM_WHOLE.
    bool found = entry && ArchiveMemberLength(*entry) <= maxBytes;
    // As an open: the member is let go at once, and what the path names otherwise is a plain
    // file or nothing.
    probe.Close();
    if (found) return true;
    platform::RegularFile plain(fileName ? fileName : "");
    return plain.IsOpen() && uint64_t(plain.Length()) <= maxBytes;
}

lstream& lstream::Seek(uint32_t offset, int32_t direction) {
    if (emptyName) return *this;
    if (plainStream) {
        int whence = direction == LSTREAM_SEEK_CUR ? SEEK_CUR : direction == LSTREAM_SEEK_END ? SEEK_END : SEEK_SET;
        plainStream->Seek(int64_t(offset), whence);
        return *this;
    }
    if (!data) return *this;
    // Unsigned 32-bit arithmetic; anything past the end, also a result that wrapped below
    // zero, is the end.
    uint32_t p = direction == LSTREAM_SEEK_CUR   ? position + offset
                 : direction == LSTREAM_SEEK_END ? size - offset
                                                 : offset;
    // From position 100, an offset of -30 passed as unsigned wraps round to 70; from position 10
    // it wraps to a huge value and becomes the end. LSTREAM_SEEK_END counts back: size 1000 and
    // offset 100 give 900.
    position = p > size ? size : p;
    return *this;
}

lstream& lstream::Read(void* buffer, uint32_t count) {
    if (emptyName) return *this;
    if (plainStream) {
        plainStream->Read(buffer, count);
        return *this;
    }
    if (!data || !buffer) return *this;
    // Seek and Read keep position at or below size, so the subtraction can't wrap. A read of 4 at
    // position 8 of 10 copies 2 bytes; the shortfall shows only in Tell.
    uint32_t n = count < size - position ? count : size - position;
    std::memcpy(buffer, data + position, n);
    position += n;
    return *this;
}

uint32_t lstream::Tell() {
    if (emptyName) return 0;
    if (fromArchive) return position;
    if (plainStream) {
        int64_t p = plainStream->Tell();
        return p < 0 ? 0 : uint32_t(p);
    }
    return 0;
}

uint64_t lstream::Length() const {
    if (fromArchive) return data ? size : 0;
    return plainStream && plainStream->IsOpen() ? uint64_t(plainStream->Length()) : 0;
}

bool lstream::IsGood() const {
    // A member stays good at its end too, so this is no test for having run out of data.
    if (fromArchive) return data != nullptr;
    return plainStream && plainStream->Good();
}

bool lstream::IsBad() const {
    if (fromArchive) return data == nullptr;
    return !plainStream || plainStream->Bad();
}

// Keeps the shared archive and its directory open, so the next member of the same archive is found
// without reading them again. Safe to repeat, as the pointers are nulled.
int lstream::Close() {
    if (plainStream) {
        delete plainStream;
        plainStream = nullptr;
    }
    std::free(data);
    data = nullptr;
    position = size = 0;
    delete archive_scrambler;  // wipes its table
    archive_scrambler = nullptr;
    fromArchive = 0;
    archive_listing.DeleteAll();
    return 1;
}

// Ends the archive for all streams, though members they have already decoded stay readable from
// their own memory.
int lstream::CloseArchive() {
    Close();
    delete archive_stream;
    archive_stream = nullptr;
    archive_name.clear();
    archive_directory.clear();
    return 1;
}

void lstream::SetArchiveKey(const uint8_t* table, int length) {
    uint8_t key[8];
    // A table that is refused leaves the earlier key in force.
    if (!MakeArchiveCipherKey(table, length, key)) return;
    archive_cipher.SetKey(key);
    // A plain memset just before the return could be optimised away, leaving the key on the stack.
    explicit_bzero(key, sizeof key);
}

ArchiveListItem* lstream::ListArchive() {
    if (!IsGood()) return nullptr;
    archive_listing.DeleteAll();
    // Newest first, each pushed at the front: the rows come out in chain order.
    for (auto it = archive_directory.rbegin(); it != archive_directory.rend(); ++it) {
        if (ArchiveNamesEqual(it->name, ARCHIVE_HEADER_MEMBER)) continue;
        ArchiveListItem* item = new (std::nothrow) ArchiveListItem;
        // Rows made so far stay in the listing until it is next emptied.
        if (!item) return nullptr;
        item->name = it->name;
        item->storedSize = it->storedSize;
        item->unpackedSize = it->unpackedSize;
        DescribeArchiveEntry(*it, *item);
        archive_listing.PushFront(item);
    }
    // The listing keeps ownership of the rows, so the caller must not delete them.
    return static_cast<ArchiveListItem*>(archive_listing.head);
}
