// Saving a whole file through a new file of the writer's own: every size lands as given, the
// data is put on the disk before the new file takes the file's name, and a name that stands
// already under the new file's form is never used nor touched.
#include "platform/file_sync.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(WriteFileWhole, EverySizeIsWrittenAsGiven) {
    TempDir dir;
    const std::string path = dir.File("saved");
    for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(4096), size_t(65537)}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 23);
        WriteWholeFile(path, "what stood before");
        EXPECT_TRUE(platform::WriteFileWhole(path, bytes.data(), bytes.size()));
        EXPECT_EQ(ReadWholeFile(path), bytes);
        EXPECT_EQ(NewFilesBeside(path), std::vector<std::string>{});
    }
}

// What each sync was given: the file's identity and size at that moment, and whether the
// saved name already led to it.
struct Synced {
    ino_t inode;
    off_t size;
    bool named;
};
std::vector<Synced> synced;
std::string syncing;  // the path being saved
int sync_answer = 0;  // what the sync answers: 0, or -1 with EIO

int RecordSync(int fd) {
    struct stat info {};
    struct stat named {};
    if (::fstat(fd, &info) != 0) return -1;
    const bool isNamed = ::stat(syncing.c_str(), &named) == 0 && named.st_ino == info.st_ino;
    synced.push_back({info.st_ino, info.st_size, isNamed});
    if (sync_answer != 0) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

// The new file's data reaches the disk before the rename: a power cut right after the save
// finds the whole file, never an empty one. A sync that fails fails the save, which keeps
// the previous file.
TEST(ReplacingFile, TheNewFileIsOnTheDiskBeforeItTakesTheName) {
    TempDir dir;
    syncing = dir.File("saved");
    platform::detail::SetFileSync(RecordSync);
    const std::string bytes(1000, 'x');
    synced.clear();
    sync_answer = 0;
    EXPECT_TRUE(platform::WriteFileWhole(syncing, bytes.data(), bytes.size()));
    struct stat saved {};
    ASSERT_EQ(::stat(syncing.c_str(), &saved), 0);
    ASSERT_EQ(synced.size(), 1u) << "the new file's data is synced once";
    EXPECT_EQ(synced[0].inode, saved.st_ino) << "the file synced is the one that took the name";
    EXPECT_EQ(synced[0].size, off_t(bytes.size())) << "synced once it was whole";
    EXPECT_FALSE(synced[0].named) << "synced before it took the name";

    synced.clear();
    sync_answer = -1;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::WriteFileWhole(syncing, "other", 5));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(synced.size(), 1u);
    EXPECT_EQ(ReadWholeFile(syncing), bytes) << "a save whose sync failed replaced the file";
    EXPECT_EQ(said, "Could not save " + syncing + ": Input/output error\n");
    EXPECT_EQ(NewFilesBeside(syncing), std::vector<std::string>{});
    platform::detail::SetFileSync(nullptr);
    sync_answer = 0;
}

// The random parts a test hands out, in turn (the last one repeats).
std::vector<uint64_t> randoms;
size_t next_random = 0;
uint64_t NextRandom() { return randoms[std::min(next_random++, randoms.size() - 1)]; }

std::string NewName(const std::string& path, uint64_t random) {
    char part[48];
    std::snprintf(part, sizeof part, ".%ld.%016llx.new", long(getpid()), static_cast<unsigned long long>(random));
    return path + part;
}

// A name of the new file's form that stands already (another program's new file, or what a
// stray program left there) is never opened, written or removed: the save takes another.
TEST(ReplacingFile, ANewFileNameThatStandsAlreadyIsLeftAloneAndAnotherTaken) {
    TempDir dir, elsewhere;
    const std::string path = dir.File("saved"), outside = elsewhere.File("other");
    WriteWholeFile(outside, "outside");
    randoms = {0x11, 0x22, 0x33, 0x44};
    // Another writer's file half made, a link out of the folder, a folder holding a file.
    WriteWholeFile(NewName(path, 0x11), "half of another save");
    fs::create_symlink(outside, NewName(path, 0x22));
    fs::create_directory(NewName(path, 0x33));
    WriteWholeFile(NewName(path, 0x33) + "/kept", "kept");
    next_random = 0;
    platform::detail::SetNameRandom(NextRandom);
    testing::internal::CaptureStderr();
    const bool saved = platform::WriteFileWhole(path, "mine", 4);
    const std::string said = testing::internal::GetCapturedStderr();
    platform::detail::SetNameRandom(nullptr);
    EXPECT_TRUE(saved);
    EXPECT_EQ(said, "");
    EXPECT_EQ(ReadWholeFile(path), "mine");
    EXPECT_EQ(next_random, 4u) << "the names were tried in turn";
    EXPECT_EQ(ReadWholeFile(NewName(path, 0x11)), "half of another save");
    EXPECT_EQ(fs::read_symlink(NewName(path, 0x22)), outside);
    EXPECT_EQ(ReadWholeFile(outside), "outside");
    EXPECT_EQ(ReadWholeFile(NewName(path, 0x33) + "/kept"), "kept");
    EXPECT_FALSE(fs::exists(fs::symlink_status(NewName(path, 0x44)))) << "the save's own new file is left";
}

}  // namespace
