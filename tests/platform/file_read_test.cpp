// Whole files read into memory under a cap: the length seen at the open is no promise, the
// bytes actually read are what the cap bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "platform/file_read.h"

namespace {

TEST(FileRead, TheCapBoundsTheBytesReadNotTheLengthAtTheOpen) {
    TempDir dir;
    const std::string exact = dir.File("exact"), over = dir.File("over");
    WriteWholeFile(exact, std::string(100, 'e'));
    WriteWholeFile(over, std::string(101, 'o'));
    // The process's status file has a length of 0 when it is opened and then gives far more
    // than 64 bytes as it is read: to the reader it grows past the cap mid-read.
    const std::string growing = "/proc/self/status";
    int64_t lengthAtOpen = -1;
    std::FILE* probe = platform::OpenRegularFile(growing.c_str(), &lengthAtOpen);
    ASSERT_NE(probe, nullptr);
    std::fclose(probe);
    ASSERT_EQ(lengthAtOpen, 0);
    struct Case {
        const char* what;
        std::string path;
        size_t cap;
        bool read;
        std::string starts;  // the first bytes when read
    } cases[] = {
        {"exactly the cap", exact, 100, true, "eee"},
        {"one byte past the cap", over, 100, false, ""},
        {"growing past the cap while it is read", growing, 64, false, ""},
        {"growing, but within the cap", growing, 1 << 20, true, "Name:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(3, 'x');
        EXPECT_EQ(platform::ReadFileBytes(c.path.c_str(), c.cap, &bytes), c.read);
        if (!c.read) {
            EXPECT_TRUE(bytes.empty());
            continue;
        }
        ASSERT_GE(bytes.size(), c.starts.size());
        EXPECT_LE(bytes.size(), c.cap);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(c.starts.size())), c.starts);
        if (c.path == growing) {
            EXPECT_GT(bytes.size(), 64u) << "read to its end, past the length at the open";
        }
    }
}

// A read that fails with an error, not at the end of the file, marks the file bad, which
// a reader that asks tells from its end; the next seek clears it. The process's memory file
// is a regular file whose read at address 0, where nothing is mapped, fails with EIO.
TEST(FileRead, AReadErrorMarksTheFileBadAndTheEndDoesNot) {
    TempDir dir;
    WriteWholeFile(dir.File("short"), "abc");
    platform::RegularFile ended(dir.File("short").c_str());
    ASSERT_TRUE(ended.IsOpen());
    char buffer[16];
    EXPECT_EQ(ended.Read(buffer, sizeof buffer), 3u);
    EXPECT_FALSE(ended.Good());
    EXPECT_FALSE(ended.Bad()) << "the end of the file is no error";

    platform::RegularFile failing("/proc/self/mem");
    ASSERT_TRUE(failing.IsOpen());
    EXPECT_EQ(failing.Read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(failing.Good());
    EXPECT_TRUE(failing.Bad()) << "a read that gave EIO";
    EXPECT_TRUE(failing.Seek(0, SEEK_SET));
    EXPECT_FALSE(failing.Bad()) << "cleared by the seek";
}

}  // namespace
