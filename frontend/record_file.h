// Reading and writing the files of the record stores and the settings file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/byte_order.h"

// A record file opened for reading: a 4-byte count, then the records. It tells the count
// the file states and the whole records the file holds; the store takes the smaller and
// no more than it can hold, so a damaged count neither reads past the end nor asks for an
// absurd allocation, and the bytes past the stated records are never read. Only a regular
// file opens (a folder, device or pipe reads as a missing file).
class RecordFileReader {
public:
    RecordFileReader(const std::string& path, size_t recordSize);
    ~RecordFileReader();
    RecordFileReader(const RecordFileReader&) = delete;
    RecordFileReader& operator=(const RecordFileReader&) = delete;

    // Whole records in the file after the count; 0 when it does not open or is under 4 bytes.
    int32_t Available() const { return available; }
    // The count the file states.
    uint32_t StatedCount() const { return statedCount; }
    // Reads the next record's bytes; false once the file gives no more.
    bool Next(uint8_t* out);

private:
    std::FILE* file = nullptr;
    size_t recordSize;
    int32_t available = 0;
    int32_t taken = 0;
    uint32_t statedCount = 0;
};

// Writes the bytes to a new file of this save's own beside `path` and renames it over `path`
// once it is complete and on disk, so a failure or a crash while saving leaves the previous
// file as it was (platform::ReplacingFile: nothing that stands in the folder is touched,
// nothing is written through a link or waits on a pipe). False (and `path` untouched, the
// failure said on the standard error stream) when anything fails.
bool WriteFileReplacing(const std::string& path, const uint8_t* data, size_t size);

// Reads up to `size` bytes from the start of a file; the number read (0 when it does not
// open, or is no regular file: a folder, device or pipe reads as a missing file, without
// waiting). The file is never created.
size_t ReadFilePrefix(const std::string& path, uint8_t* out, size_t size);
