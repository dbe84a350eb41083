/*
 * Reads record files one record at a time and leaves opening files and replacing them whole to the
 * platform layer. The constructor works out how many whole records follow the count, and Next
 * hands out no more than that.
 */
#include "frontend/record_file.h"

#include "platform/file_read.h"
#include "platform/file_sync.h"

RecordFileReader::RecordFileReader(const std::string& path, size_t recordSize) : recordSize(recordSize) {
    if (recordSize == 0) return;
    int64_t length = 0;
    file = platform::OpenRegularFile(path.c_str(), &length);
    if (!file || length < 4) return;
    uint8_t head[4];
    if (std::fread(head, 1, 4, file) != 4) return;
    statedCount = ReadLE32(head);
    // With 10-byte records, a file of 25 bytes has 21 after the count, which makes 2 records; the
    // odd byte is not read.
    uint64_t whole = uint64_t(length - 4) / recordSize;
    available = int32_t(whole > uint64_t(INT32_MAX) ? INT32_MAX : whole);
}

RecordFileReader::~RecordFileReader() {
    if (file) std::fclose(file);
}

bool RecordFileReader::Next(uint8_t* out) {
    if (!file || taken >= available) return false;
    if (std::fread(out, 1, recordSize, file) != recordSize) {
        // A short read lowers the limit to what was handed out, so later calls stop at the first
        // test.
        available = taken;
        return false;
    }
    ++taken;
    return true;
}

bool WriteFileReplacing(const std::string& path, const uint8_t* data, size_t size) {
    return platform::WriteFileWhole(path, data, size);
}

size_t ReadFilePrefix(const std::string& path, uint8_t* out, size_t size) {
    // As the record files: a pipe does not hold the open, and only a regular file is read.
    std::FILE* in = platform::OpenRegularFile(path.c_str(), nullptr);
    if (!in) return 0;
    size_t got = std::fread(out, 1, size, in);
    std::fclose(in);
    return got;
}
