// Saves that replace a file by renaming a new one over it flush the folder afterwards, so a
// power cut cannot bring the replaced file back: the settings, a record file and the
// registry, each seen flushing the folder that holds it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "frontend/record_file.h"
#include "frontend/settings_file.h"
#include "platform/file_sync.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

// What each flush was given: the descriptor's file, and whether it was a folder.
struct Flushed {
    dev_t device;
    ino_t inode;
    bool folder;
    bool fileThere;  // the saved file already under its own name: the flush follows the rename
};
std::vector<Flushed> flushed;
std::string saving;  // the path being saved

int RecordFlush(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    flushed.push_back({info.st_dev, info.st_ino, S_ISDIR(info.st_mode), fs::exists(saving)});
    return ::fsync(fd);
}

struct FlushCase {
    const char* what;
    const char* file;  // in the test's folder, the working folder while it runs
    std::function<void(const std::string& path)> save;
};

TEST(FolderFlush, EveryRenamedSaveFlushesItsFolder) {
    const FlushCase cases[] = {
        {"settings", "states.rec", [](const std::string&) { SaveSettings(); }},
        // Saved in a folder other than the working one, which is then not the one flushed.
        {"records", "saves/player.rec",
         [](const std::string& path) {
             const uint8_t bytes[] = {1, 0, 0, 0, 7};
             ASSERT_TRUE(WriteFileReplacing(path, bytes, sizeof bytes));
         }},
        {"registry", "config/registry.reg",
         [](const std::string& path) {
             setenv("TAVRINEL_REGISTRY", path.c_str(), 1);
             EXPECT_EQ(platform::SetRegistryDword("SOFTWARE\\Game", "installed", 1), platform::REGISTRY_OK);
             unsetenv("TAVRINEL_REGISTRY");
         }},
    };
    platform::detail::SetFolderFlush(RecordFlush);
    for (const FlushCase& c : cases) {
        TempDir dir;
        ScopedWorkingDir inDir{dir.path()};
        const std::string path = dir.File(c.file);
        fs::create_directories(fs::path(path).parent_path());
        struct stat folder {};
        ASSERT_EQ(::stat(fs::path(path).parent_path().c_str(), &folder), 0);
        saving = path;
        flushed.clear();
        for (int i = 0; i < 2; ++i) c.save(path);  // made, then replaced
        EXPECT_TRUE(fs::exists(path)) << c.what;
        ASSERT_EQ(flushed.size(), 2u) << c.what << ": the folder is flushed after each rename";
        for (const Flushed& f : flushed) {
            EXPECT_TRUE(f.folder && f.device == folder.st_dev && f.inode == folder.st_ino)
                << c.what << ": the flush was given the file's own folder";
            EXPECT_TRUE(f.fileThere) << c.what << ": flushed after the rename";
        }
    }
    platform::detail::SetFolderFlush(nullptr);
}

}  // namespace
