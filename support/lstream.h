// The one read stream of the system: a path whose first component names a ".dat" archive
// is served as a decoded member of it from memory, any other path (and any path whose
// archive access fails) is opened as a plain file. Archives and plain files open only when
// they are regular files, without waiting: a folder, a device or a pipe under the name reads
// as a missing file.
#pragma once
#include <cstdint>

#include "support/lstream_seek.h"

class ArchiveListItem;
struct ArchiveEntry;
namespace platform {
class RegularFile;
}

// Mode bits of the runtime's file streams as the callers pass them.
enum LStreamMode : int32_t {
    LSTREAM_IN = 1,
    LSTREAM_NOCREATE = 32,
    LSTREAM_BINARY = 128,
    LSTREAM_READ = LSTREAM_IN | LSTREAM_NOCREATE | LSTREAM_BINARY,  // 161
};
constexpr int32_t LSTREAM_DEFAULT_PROTECTION = 0644;
// Paths of this length or more are never served from an archive.
constexpr uint32_t LSTREAM_MAX_ARCHIVE_PATH = 260;
// No bound on the size of an archive member an open may read.
constexpr uint64_t LSTREAM_NO_MEMBER_BOUND = UINT64_MAX;
// What an open does with an archive member longer than its bound.
enum LStreamBound : int32_t {
    // Refused before any of it is read: the path then opens as a plain file, so it reads as
    // a missing file unless one stands at the whole path.
    LSTREAM_WHOLE = 0,
    // Only its first maxMemberBytes bytes are read and decoded (a compressed one is inflated
    // no further), and the stream serves those: for a format whose loader never looks past
    // them.
    LSTREAM_HEAD = 1,
};

class lstream {
public:
    lstream();
    // `maxMemberBytes` bounds an archive member as `bound` says (see OpenArchiveMember); a
    // plain file is opened whatever its length.
    lstream(const char* fileName, int32_t openMode = LSTREAM_READ, int32_t protection = LSTREAM_DEFAULT_PROTECTION,
            uint64_t maxMemberBytes = LSTREAM_NO_MEMBER_BOUND, LStreamBound bound = LSTREAM_WHOLE);
    virtual ~lstream();
    lstream(const lstream&) = delete;
    lstream& operator=(const lstream&) = delete;

    int Open(const char* fileName, int32_t openMode = LSTREAM_READ, int32_t protection = LSTREAM_DEFAULT_PROTECTION,
             uint64_t maxMemberBytes = LSTREAM_NO_MEMBER_BOUND, LStreamBound bound = LSTREAM_WHOLE);
    lstream& Seek(uint32_t offset, int32_t direction);
    lstream& Read(void* buffer, uint32_t count);
    lstream& Read(unsigned char* buffer, uint32_t count) { return Read(static_cast<void*>(buffer), count); }
    lstream& Read(signed char* buffer, uint32_t count) { return Read(static_cast<void*>(buffer), count); }
    lstream& Read(char* buffer, uint32_t count) { return Read(static_cast<void*>(buffer), count); }
    uint32_t Tell();
    // What the stream holds: a member's size, a plain file's length when it opened (which
    // may pass 4 GiB, where Tell's 32-bit position wraps); 0 when it holds nothing.
    uint64_t Length() const;
    bool IsGood() const;
    bool IsBad() const;
    int Close();
    int CloseArchive();
    // Reads and decodes the member the path names into memory. One longer than maxBytes (its
    // unpacked size when it is compressed, else what it stores up to its unpacked size) is
    // refused, nothing allocated for it, or with LSTREAM_HEAD cut to its first maxBytes
    // before any of it is read.
    bool OpenArchiveMember(const char* path, uint64_t maxBytes = LSTREAM_NO_MEMBER_BOUND,
                           LStreamBound bound = LSTREAM_WHOLE);
    // Whether a read of the path bounded to maxBytes, whole, would find something to read,
    // from the archive's directory alone: a member within the bound, else a plain file of
    // at most maxBytes at the whole path. Nothing of the member is read.
    static bool Exists(const char* fileName, uint64_t maxBytes = LSTREAM_NO_MEMBER_BOUND);

    // Keys the shared cipher from a 40-byte key table; anything else is ignored.
    static void SetArchiveKey(const uint8_t* table, int length);
    // Rebuilds the listing of the open archive (chain order, the reserved header member left
    // out) and answers its first row; null unless this stream is good. The rows live until
    // the next Close of any stream.
    ArchiveListItem* ListArchive();

    int32_t fromArchive = 0;
    uint8_t* data = nullptr;
    uint32_t position = 0;
    uint32_t size = 0;
    int32_t emptyName = 0;
    platform::RegularFile* plainStream = nullptr;

private:
    // The directory entry of the member the path names, its archive opened and its directory
    // read as an open does; null when the path names none (or its entry lies outside the file).
    const ArchiveEntry* FindMember(const char* path);
};
