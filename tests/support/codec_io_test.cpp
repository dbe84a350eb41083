// What the image writers leave on a disk that fills up: nothing under the picture's name, and
// a picture that was there before as it was; with room, the whole picture.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "support/image.h"
#include "tests/support/image_test_util.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Listed(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    return names;
}

// Saves with the files of this process held to `room` bytes, as a full disk holds them.
bool SaveWithRoom(Image& image, const std::string& path, rlim_t room) {
    struct rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
    struct rlimit full = saved;
    full.rlim_cur = room;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &full) != 0) return false;
    const bool ok = image.Save(path.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    return ok;
}

TEST(ImageWriters, AFullDiskLeavesNoBrokenPictureAndKeepsTheOneThatWasThere) {
    // 256 x 256 of a busy pattern: every format's file is far larger than the room left.
    std::vector<uint8_t> bytes(256 * 256 * 3);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7919 >> 3);
    auto image = MakeImage(256, 256, PIXEL_RGB888, bytes);
    for (const char* name : {"shot.jpg", "shot.bmp", "shot.ppm", "shot.ras", "shot.cel"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string path = dir.File(name);
        for (rlim_t room : {rlim_t(0), rlim_t(4096)}) {
            EXPECT_FALSE(SaveWithRoom(*image, path, room)) << room;
            EXPECT_EQ(Listed(dir), std::vector<std::string>{}) << room << " bytes of room leave nothing";
        }
        // With room the picture is whole; a later save that fails leaves it as it was.
        ASSERT_TRUE(image->Save(path.c_str()));
        const std::string whole = ReadWholeFile(path);
        EXPECT_GT(whole.size(), 4096u);
        Image back(path.c_str());
        EXPECT_TRUE(back.IsOk());
        EXPECT_EQ(back.width, 256);
        auto other = MakeImage(256, 256, PIXEL_RGB888, std::vector<uint8_t>(bytes.rbegin(), bytes.rend()));
        // The other picture's size, from a save elsewhere: a disk that fills only at its last
        // byte fails the save when the last buffered bytes go out, at the flush before the rename.
        TempDir elsewhere;
        ASSERT_TRUE(other->Save(elsewhere.File(name).c_str()));
        const size_t otherSize = ReadWholeFile(elsewhere.File(name)).size();
        for (rlim_t room : {rlim_t(4096), rlim_t(otherSize - 1)}) {
            EXPECT_FALSE(SaveWithRoom(*other, path, room)) << room;
            EXPECT_TRUE(ReadWholeFile(path) == whole) << room << ": the picture that was there is kept whole";
            EXPECT_EQ(Listed(dir), std::vector<std::string>{name});
        }
    }
}

}  // namespace
