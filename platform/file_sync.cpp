#include "platform/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

namespace {
detail::FolderSyncObserver folder_sync_observer = nullptr;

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
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (synced && folder_sync_observer) folder_sync_observer(folder);
    return true;
}

namespace detail {
void SetFolderSyncObserver(FolderSyncObserver observer) { folder_sync_observer = observer; }
}  // namespace detail

}  // namespace platform
