// A whole file read into memory, for the loaders that decode from bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace platform {

// The bytes of a regular file of at most maxBytes; false, as for a missing file, when it
// cannot be opened or read to its end, is no regular file (a folder, a device, a pipe) or
// is longer than maxBytes. Each caller passes the largest file its format can have, so
// nothing is allocated for more than that.
bool ReadFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>* bytes);

// What tells one version of a file from another without reading it: a file replaced by a
// rename has another inode, one written in place another time or size.
struct FileStamp {
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

enum class FileKind { Missing, Regular, Other };
// The kind and stamp of what the path names now (Missing when nothing can be found there).
FileKind StampFile(const char* path, FileStamp* stamp);

// A regular file opened for binary reading, without waiting on a pipe on the way; null for
// anything else or a file that does not open. *size is its length when it opened.
std::FILE* OpenRegularFile(const char* path, int64_t* size);

// A regular file opened for reading as OpenRegularFile opens it (anything else, or a file
// that does not open, leaves it closed: a folder, a device or a pipe reads as a missing file,
// without waiting), with the states of a read stream: a read that comes short, or any use
// while closed, leaves it failed until the next seek.
class RegularFile {
public:
    explicit RegularFile(const char* path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool IsOpen() const { return file != nullptr; }
    // Its length when it opened; 0 when closed.
    int64_t Length() const { return length; }
    // Reads up to `count` bytes from the position on; the number read. Fewer fails the file.
    size_t Read(void* buffer, size_t count);
    // Clears the failure, then moves to `offset` from SEEK_SET, SEEK_CUR or SEEK_END; false
    // (failed) when that cannot be done.
    bool Seek(int64_t offset, int whence);
    // The position; -1 while failed or closed.
    int64_t Tell() const;
    bool Good() const { return file && !failed; }
    // A read gave an error other than the end of the file.
    bool Bad() const { return bad; }

private:
    std::FILE* file = nullptr;
    int64_t length = 0;
    bool failed = false, bad = false;
};

// ReadFileBytes that also gives the stamp of the file it read.
bool ReadFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>* bytes, FileStamp* stamp);

}  // namespace platform
