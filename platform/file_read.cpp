/*
 * Opens, stamps and reads files through POSIX descriptors, turning away whatever is not a regular
 * file. Both opening paths check the type with fstat on the descriptor they already hold, so the
 * check and the reads concern the same file even if the path is renamed over in between. A caller
 * either takes the bytes in one bounded call or keeps a stream whose failure flags last from a
 * short read to the next seek.
 */
#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

FileStamp StampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.device = uint64_t(info.st_dev);
    stamp.inode = uint64_t(info.st_ino);
    stamp.size = int64_t(info.st_size);
    stamp.modifiedSeconds = int64_t(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = int64_t(info.st_mtim.tv_nsec);
    return stamp;
}

}  // namespace

FileKind StampFile(const char* path, FileStamp* stamp) {
    struct stat info;
    if (!path || !*path || ::stat(path, &info) != 0) return FileKind::Missing;
    if (stamp) *stamp = StampOf(info);
    return S_ISREG(info.st_mode) ? FileKind::Regular : FileKind::Other;
}

std::FILE* OpenRegularFile(const char* path, int64_t* size) {
    if (!path || !*path) return nullptr;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info;
    std::FILE* file = nullptr;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) file = ::fdopen(fd, "rb");
    // Until fdopen succeeds the descriptor still belongs to this function; afterwards closing the
    // stream closes it too.
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    if (size) *size = int64_t(info.st_size);
    return file;
}

RegularFile::RegularFile(const char* path) {
    file = OpenRegularFile(path, &length);
    if (!file) length = 0;
}

RegularFile::~RegularFile() {
    if (file) std::fclose(file);
}

size_t RegularFile::Read(void* buffer, size_t count) {
    if (!file || !buffer) {
        failed = true;
        return 0;
    }
    size_t got = count ? std::fread(buffer, 1, count, file) : 0;
    if (got < count) {
        failed = true;
        if (std::ferror(file)) bad = true;
        // The stream's own end and error marks are dropped, since failed and bad now carry them; a
        // count of 0 never gets here.
        std::clearerr(file);
    }
    return got;
}

bool RegularFile::Seek(int64_t offset, int whence) {
    bad = false;
    failed = !file || ::fseeko(file, off_t(offset), whence) != 0;
    return !failed;
}

int64_t RegularFile::Tell() const {
    if (!file || failed) return -1;
    return int64_t(::ftello(file));
}

bool ReadFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>* bytes) {
    return ReadFileBytes(path, maxBytes, bytes, nullptr);
}

bool ReadFileBytes(const char* path, size_t maxBytes, std::vector<uint8_t>* bytes, FileStamp* stamp) {
    bytes->clear();
    if (!path || !*path) return false;
    // Without blocking, so a pipe named in a file does not hold the open; it is refused below.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info;
    bool ok =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 && uint64_t(info.st_size) <= maxBytes;
    // Taken before the first read, so a change made during reading can show up as a different
    // stamp later.
    if (ok && stamp) *stamp = StampOf(info);
    if (ok) {
        // The file may grow or shrink while it is read: at most one byte past the bound is
        // asked for, which is enough to see it has outgrown it.
        bytes->resize(size_t(info.st_size));
        size_t have = 0;
        for (;;) {
            // A full buffer grows before each read, so a result of 0 can only mean the end of the
            // file. With maxBytes 100 and a 100-byte file, the buffer becomes 101; if that extra
            // byte arrives, have is 101 and the file is refused.
            if (have == bytes->size()) {
                if (have > maxBytes) break;
                bytes->resize(have + (have < maxBytes ? std::min<size_t>(maxBytes - have, 65536) : 1));
            }
            ssize_t got = ::read(fd, bytes->data() + have, bytes->size() - have);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            have += size_t(got);
        }
        bytes->resize(have);
        ok = ok && have <= maxBytes;
    }
    ::close(fd);
    if (!ok) bytes->clear();
    return ok;
}

}  // namespace platform
