// The one read stream of the system: a path whose first component names a ".dat" archive
// is served as a decoded member of it from memory, any other path (and any path whose
// archive access fails) is opened as a plain file. Archives and plain files open only when
// they are regular files, without waiting: a folder, a device or a pipe under the name reads
// as a missing file.
#pragma once
#include <cstdint>

#include "support/lstream_seek.h"

class ArchiveListItem;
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

class lstream {
public:
    lstream();
    // `maxMemberBytes` bounds an archive member (see OpenArchiveMember); a plain file is
    // opened whatever its length.
    lstream(const char* fileName, int32_t openMode = LSTREAM_READ, int32_t protection = LSTREAM_DEFAULT_PROTECTION,
            uint64_t maxMemberBytes = LSTREAM_NO_MEMBER_BOUND);
    virtual ~lstream();
    lstream(const lstream&) = delete;
    lstream& operator=(const lstream&) = delete;

    int Open(const char* fileName, int32_t openMode = LSTREAM_READ, int32_t protection = LSTREAM_DEFAULT_PROTECTION,
             uint64_t maxMemberBytes = LSTREAM_NO_MEMBER_BOUND);
    lstream& Seek(uint32_t offset, int32_t direction);
    lstream& Read(void* buffer, uint32_t count);
    lstream& Read(unsigned char* buffer, uint32_t count) { return Read(static_cast<void*>(buffer), count); }
    lstream& Read(signed char* buffer, uint32_t count) { return Read(static_cast<void*>(buffer), count); }
    lstream& Read(char* buffer, uint32_t count) { return Read(static_cast<void*>(buffer), count); }
    uint32_t Tell();
    bool IsGood() const;
    bool IsBad() const;
    int Close();
    int CloseArchive();
    // Reads and decodes the member the path names into memory; false (nothing allocated for
    // it) for a member that would be longer than maxBytes: its unpacked size when it is
    // compressed, else its stored size.
    bool OpenArchiveMember(const char* path, uint64_t maxBytes = LSTREAM_NO_MEMBER_BOUND);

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
};
