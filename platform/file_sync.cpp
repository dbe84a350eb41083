#include "platform/file_sync.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {
detail::FolderFlush folder_flush = nullptr;
detail::FileSync file_sync = nullptr;
detail::NameRandom name_random = nullptr;

constexpr int CREATE_FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// Names tried for a new file before the save gives up: each one taken already is someone
// else's (or a stray), and a random part is almost never taken twice.
constexpr int NEW_NAME_TRIES = 64;

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates `name` as a new regular file for writing; -1 with errno set when it cannot be made.
// O_EXCL never opens what is already there (nor follows a link there), so whatever stands
// under the name is removed first and the creation tried again.
int CreateFresh(const std::string& name) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        int fd = ::open(name.c_str(), CREATE_FLAGS, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
        if (::unlink(name.c_str()) == 0 || errno == ENOENT) continue;
        const int unlinkError = errno;
        if (unlinkError != EISDIR && unlinkError != EPERM) return -1;
        // A folder goes only when it is empty; what is in one is not this program's to delete.
        if (::rmdir(name.c_str()) != 0 && errno != ENOENT) {
            if (errno == ENOTDIR) errno = unlinkError;  // no folder: what kept the unlink from working
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// 64 bits that another writer all but never draws too: the system's random bytes, else the
// clock's nanoseconds and a count of this process's own.
uint64_t RandomPart() {
    if (name_random) return name_random();
    static std::atomic<uint64_t> count{0};
    uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == ssize_t(sizeof value)) return value;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (uint64_t(now.tv_sec) << 30 ^ uint64_t(now.tv_nsec)) * 0x9E3779B97F4A7C15ull + ++count;
}

// Creates a new file of this writer's own beside `path` and gives its name; -1 with errno set
// when none can be made. A name that stands already is left as it is and another one tried.
int CreateOwnNewFile(const std::string& path, std::string* name) {
    for (int attempt = 0; attempt < NEW_NAME_TRIES; ++attempt) {
        char part[48];
        std::snprintf(part, sizeof part, ".%ld.%016llx.new", long(::getpid()),
                      static_cast<unsigned long long>(RandomPart()));
        *name = path + part;
        int fd = ::open(name->c_str(), CREATE_FLAGS, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    name->clear();
    errno = error;
    return -1;
}
}  // namespace

bool SyncFile(std::FILE* file) {
    if (!file || std::fflush(file) != 0) return false;
    const int fd = ::fileno(file);
    return (file_sync ? file_sync(fd) : ::fsync(fd)) == 0;
}

bool RenameDurably(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    const std::string folder = FolderOf(to);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    // Whether the flush worked or not, the rename is done: there is nothing to undo.
    (void)(folder_flush ? folder_flush(fd) : ::fsync(fd));
    ::close(fd);
    return true;
}

std::FILE* CreateFreshFile(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    int fd = CreateFresh(path);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = error;
    }
    return file;
}

ReplacingFile::ReplacingFile(const std::string& path) : path(path) {
    if (path.empty()) return;
    const int fd = CreateOwnNewFile(path, &fresh);
    if (fd >= 0) {
        file = ::fdopen(fd, "wb");
        if (!file) {
            const int error = errno;
            ::close(fd);
            Fail(error);
        }
        return;
    }
    Fail(errno);
}

ReplacingFile::~ReplacingFile() {
    if (committed) return;
    if (file) std::fclose(file);
    file = nullptr;
    Fail(0);
}

void ReplacingFile::Fail(int error) {
    // Only the new file this writer made itself goes.
    if (!fresh.empty()) ::unlink(fresh.c_str());
    fresh.clear();
    if (reported || path.empty()) return;
    reported = true;
    if (error)
        std::fprintf(stderr, "Could not save %s: %s\n", path.c_str(), std::strerror(error));
    else
        std::fprintf(stderr, "Could not save %s\n", path.c_str());
    std::fflush(stderr);
}

bool ReplacingFile::Commit() {
    if (committed) return true;
    if (!file) return false;
    // A write that failed left the stream's error and its errno.
    int error = std::ferror(file) ? (errno ? errno : EIO) : 0;
    if (!SyncFile(file) && !error) error = errno ? errno : EIO;
    if (std::fclose(file) != 0 && !error) error = errno ? errno : EIO;
    file = nullptr;
    if (!error && !RenameDurably(fresh, path)) error = errno ? errno : EIO;
    if (error) {
        Fail(error);
        return false;
    }
    committed = true;
    return true;
}

bool WriteFileWhole(const std::string& path, const void* data, size_t size) {
    ReplacingFile out(path);
    if (!out.File()) return false;
    // A short write leaves the stream's error, which the commit reports.
    if (size) std::fwrite(data, 1, size, out.File());
    return out.Commit();
}

namespace detail {
void SetFolderFlush(FolderFlush flush) { folder_flush = flush; }
void SetFileSync(FileSync sync) { file_sync = sync; }
void SetNameRandom(NameRandom random) { name_random = random; }
}  // namespace detail

}  // namespace platform
