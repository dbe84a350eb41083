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

// ReadFileBytes that also gives the stamp of the file it read.
bool ReadFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>* bytes, FileStamp* stamp);

}  // namespace platform
