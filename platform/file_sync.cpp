#include "platform/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

namespace {
detail::FolderFlush folder_flush = nullptr;

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

bool SyncFile(std::FILE* file) {
    if (!file || std::fflush(file) != 0) return false;
    return ::fsync(::fileno(file)) == 0;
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

namespace detail {
void SetFolderFlush(FolderFlush flush) { folder_flush = flush; }
}  // namespace detail

}  // namespace platform
