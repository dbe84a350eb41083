// The registry file: its REGEDIT4 text, the query's size rules and the writes the setup and
// uninstall programs make.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/temp_dir.h"
#include "launcher/install_state.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

namespace {

class Registry : public testing::Test {
protected:
    void SetUp() override { setenv("TAVRINEL_REGISTRY", dir.File("sub/registry.reg").c_str(), 1); }
    void WriteText(const std::string& text) {
        std::filesystem::create_directories(dir.path() / "sub");
        // Beside the file and renamed over it, as the installer writes (see WriteRegistry of
        // the launcher tests).
        WriteWholeFile(dir.File("sub/registry.reg.new"), text);
        std::filesystem::rename(dir.File("sub/registry.reg.new"), dir.File("sub/registry.reg"));
    }
    TempDir dir;
};

TEST_F(Registry, TheTextFormReadsEveryKind) {
    WriteText(
        "REGEDIT4\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Game]\r\n"
        "\"Text\"=\"C:\\\\games \\\"x\\\"\"\r\n"
        "\"count\"=dword:0000002a\r\n"
        "\"raw\"=hex(1):41,42\r\n"
        "\"bin\"=hex:01,02,\\\r\n"
        "  03\r\n"
        "\"empty\"=hex(1):\r\n"
        "bad line\r\n"
        "\"broken\"=dword:xyz\r\n"
        "@=\"default\"\r\n");
    platform::RegistryKey key = platform::OpenRegistryKey("software\\GAME");
    ASSERT_NE(key, nullptr) << "keys compare without case";
    struct Case {
        const char* name;
        uint32_t type;
        std::string bytes;
    } cases[] = {
        {"text", platform::REG_SZ, std::string("C:\\games \"x\"\0", 13)},
        {"COUNT", platform::REG_DWORD, std::string("\x2a\0\0\0", 4)},
        {"raw", platform::REG_SZ, "AB"},
        {"bin", platform::REG_BINARY, "\x01\x02\x03"},
        {"empty", platform::REG_SZ, ""},
        {"", platform::REG_SZ, std::string("default\0", 8)},
    };
    for (const Case& c : cases) {
        uint8_t data[64] = {};
        uint32_t type = 0, size = sizeof data;
        ASSERT_EQ(platform::QueryRegistryValue(key, c.name, &type, data, &size), platform::REGISTRY_OK) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), c.bytes) << c.name;
    }
    uint32_t type = 0, size = 0;
    EXPECT_EQ(platform::QueryRegistryValue(key, "broken", &type, nullptr, &size), platform::REGISTRY_NOT_FOUND);
    platform::CloseRegistryKey(key);
    EXPECT_EQ(platform::OpenRegistryKey("SOFTWARE\\Other"), nullptr);
}

TEST_F(Registry, AValueLargerThanTheBufferIsRefusedWithItsSize) {
    WriteText("REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"v\"=\"abcdef\"\n");
    platform::RegistryKey key = platform::OpenRegistryKey("K");
    ASSERT_NE(key, nullptr);
    uint8_t data[8];
    std::memset(data, 'z', sizeof data);
    uint32_t type = 0, size = 6;
    EXPECT_EQ(platform::QueryRegistryValue(key, "v", &type, data, &size), platform::REGISTRY_MORE_DATA);
    EXPECT_EQ(size, 7u) << "the size with its terminating zero";
    EXPECT_EQ(data[0], 'z') << "nothing copied";
    size = 7;
    EXPECT_EQ(platform::QueryRegistryValue(key, "v", &type, data, &size), platform::REGISTRY_OK);
    platform::CloseRegistryKey(key);
}

TEST_F(Registry, WritesReplaceTheFileAndReadBack) {
    ASSERT_EQ(platform::SetRegistryString("SOFTWARE\\Game", "location", "/a \"b\"\\c"), platform::REGISTRY_OK);
    ASSERT_EQ(platform::SetRegistryDword("SOFTWARE\\Game", "installed", 1), platform::REGISTRY_OK);
    ASSERT_EQ(platform::SetRegistryString("SOFTWARE\\Game\\Sub", "x", "y"), platform::REGISTRY_OK);
    ASSERT_EQ(platform::SetRegistryString("SOFTWARE\\Kept", "x", "y"), platform::REGISTRY_OK);
    ASSERT_EQ(platform::SetRegistryDword("software\\game", "INSTALLED", 7), platform::REGISTRY_OK);
    std::string text = ReadWholeFile(dir.File("sub/registry.reg"));
    EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u) << text;
    EXPECT_NE(text.find("\"installed\"=dword:00000007"), std::string::npos) << "replaced in place: " << text;
    EXPECT_NE(text.find("\"location\"=\"/a \\\"b\\\"\\\\c\""), std::string::npos) << text;
    char buffer[256];
    EXPECT_EQ(launcher::ReadRegistryString("SOFTWARE\\Game", "location", "none", buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "/a \"b\"\\c");
    EXPECT_EQ(launcher::ReadRegistryDword("SOFTWARE\\Game", "installed", 0), 7);

    ASSERT_EQ(platform::DeleteRegistryKey("SOFTWARE\\Game"), platform::REGISTRY_OK);
    EXPECT_EQ(platform::OpenRegistryKey("SOFTWARE\\Game"), nullptr);
    EXPECT_EQ(platform::OpenRegistryKey("SOFTWARE\\Game\\Sub"), nullptr) << "subkeys go with their key";
    platform::RegistryKey kept = platform::OpenRegistryKey("SOFTWARE\\Kept");
    EXPECT_NE(kept, nullptr);
    platform::CloseRegistryKey(kept);
    EXPECT_EQ(platform::DeleteRegistryKey("SOFTWARE\\Game"), platform::REGISTRY_OK) << "a missing key is no error";
}

TEST_F(Registry, FormattedTextParsesBackToTheSameValues) {
    std::vector<platform::detail::RegistryKeyData> keys = {{"HKEY_LOCAL_MACHINE\\A",
                                                            {{"s", 1, std::string("t\"\\x\0", 5)},
                                                             {"d", 4, std::string("\1\2\3\4", 4)},
                                                             {"short dword", 4, "\1"},
                                                             {"unterminated", 1, "ab"},
                                                             {"line", 1, std::string("a\nb\0", 4)},
                                                             {"", 3, ""}}}};
    std::string text = platform::detail::FormatRegistryText(keys);
    // A key without a name is no key: its values go with it, so they cannot come back
    // under the key before it.
    text += "[ \f ]\n\"lost\"=\"x\"\n";
    auto back = platform::detail::ParseRegistryText(text);
    ASSERT_EQ(back.size(), 1u) << text;
    ASSERT_EQ(back[0].values.size(), keys[0].values.size()) << text;
    for (size_t i = 0; i < keys[0].values.size(); ++i) {
        EXPECT_EQ(back[0].values[i].name, keys[0].values[i].name) << text;
        EXPECT_EQ(back[0].values[i].type, keys[0].values[i].type) << keys[0].values[i].name;
        EXPECT_EQ(back[0].values[i].bytes, keys[0].values[i].bytes) << keys[0].values[i].name;
    }
}

// Strings as the launcher reads them: the sizes the store gives and the 256-byte buffers.
TEST_F(Registry, LauncherStringReadsKeepToTheirBuffer) {
    std::string longest(255, 'x'), tooLong(256, 'y');
    WriteText(
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"empty\"=hex(1):\n\"zero\"=\"\"\n\"ab\"=hex(1):41,42\n"
        "\"longest\"=\"" +
        longest + "\"\n\"toolong\"=\"" + tooLong +
        "\"\n"
        "\"dword\"=dword:00000001\n\"text\"=\"1\"\n\"bigdword\"=hex(4):01,00,00,00,00\n");
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"empty", ""},                       // no bytes at all: empty, not a length of -1
        {"zero", ""},         {"ab", "AB"},  // no terminating zero: terminated within the buffer
        {"longest", longest},                // 255 characters and the zero fill the buffer exactly
        {"toolong", "none"},                 // larger than the buffer: the default
        {"dword", "none"},                   // another type: the default
        {"missing", "none"},
    };
    for (const Case& c : cases) {
        char buffer[256];
        std::memset(buffer, '#', sizeof buffer);
        int32_t n = launcher::ReadRegistryString("K", c.name, "none", buffer, sizeof buffer);
        EXPECT_EQ(n, int32_t(c.expected.size())) << c.name;
        EXPECT_EQ(std::string(buffer), c.expected) << c.name;
    }
    // A value of exactly the buffer's size without a zero keeps one character less.
    char small[2];
    EXPECT_EQ(launcher::ReadRegistryString("K", "ab", "none", small, sizeof small), 1);
    EXPECT_STREQ(small, "A");
    EXPECT_EQ(launcher::ReadRegistryDword("K", "dword", 5), 1);
    EXPECT_EQ(launcher::ReadRegistryDword("K", "text", 5), 5) << "a REG_SZ is not a number";
    EXPECT_EQ(launcher::ReadRegistryDword("K", "bigdword", 5), 5) << "five bytes do not fit a REG_DWORD";
    EXPECT_EQ(launcher::ReadRegistryDword("none", "dword", 5), 5);
}

TEST_F(Registry, EveryReadClosesItsKey) {
    WriteText("REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"n\"=dword:00000001\n\"s\"=\"x\"\n");
    int32_t before = platform::OpenRegistryKeyCount();
    char buffer[16];
    for (int i = 0; i < 50; ++i) {
        launcher::ReadRegistryString("K", "s", "d", buffer, sizeof buffer);  // found
        launcher::ReadRegistryString("K", "n", "d", buffer, sizeof buffer);  // wrong type
        launcher::ReadRegistryString("K", "gone", "d", buffer, sizeof buffer);
        launcher::ReadRegistryDword("K", "s", 0);
        launcher::ReadRegistryDword("K", "gone", 0);
    }
    EXPECT_EQ(platform::OpenRegistryKeyCount(), before);
}

// A registry that is no regular file, or longer than a registry can be, reads as a missing
// one, and the writes fail rather than replace it with the one key they write: a sparse
// file a byte past the bound that begins with a good key, and the path a link to a device
// that never ends (which used to fill the memory).
TEST_F(Registry, AFileNoRegistryCanBeReadsAsMissingAndIsKeptAsItIs) {
    const std::string good = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"n\"=dword:00000001\n";
    const std::string path = dir.File("sub/registry.reg");
    struct Case {
        const char* name;
        bool sparse;
    } cases[] = {{"a sparse file past the bound", true}, {"a link to /dev/zero", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        if (c.sparse) {
            WriteText(good);
            ASSERT_EQ(::truncate(path.c_str(), off_t(platform::REGISTRY_FILE_MAX_BYTES) + 1), 0);
        } else {
            std::filesystem::create_directories(dir.path() / "sub");
            std::filesystem::create_symlink("/dev/zero", path);
        }
        EXPECT_EQ(launcher::ReadRegistryDword("K", "n", 5), 5);
        EXPECT_EQ(platform::SetRegistryDword("K", "n", 2), platform::REGISTRY_WRITE_FAILED);
        EXPECT_EQ(platform::DeleteRegistryKey("K"), platform::REGISTRY_WRITE_FAILED);
        if (c.sparse) {
            EXPECT_EQ(std::filesystem::file_size(path), platform::REGISTRY_FILE_MAX_BYTES + 1);
            EXPECT_EQ(ReadWholeFile(path).substr(0, good.size()), good);
        } else {
            EXPECT_TRUE(std::filesystem::is_symlink(path));
        }
    }
    // Back to a good file, the values are there again.
    std::filesystem::remove(path);
    WriteText(good);
    EXPECT_EQ(launcher::ReadRegistryDword("K", "n", 5), 1);
}

// Reads of an unchanged file reuse its parsed values; a file replaced (another inode),
// rewritten in place with another length, or rewritten in place with the same length and
// another time is parsed again at the next read.
TEST_F(Registry, AnUnchangedFileIsParsedOnceAndEveryChangeIsSeen) {
    const std::string path = dir.File("sub/registry.reg");
    auto text = [](char digit) {
        return "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"n\"=dword:0000000" + std::string(1, digit) + "\n\"s\"=\"x\"\n";
    };
    WriteText(text('1'));
    char buffer[16];
    int64_t before = platform::RegistryFileParseCount();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(launcher::ReadRegistryDword("K", "n", 0), 1);
        EXPECT_EQ(launcher::ReadRegistryString("K", "s", "d", buffer, sizeof buffer), 1);
    }
    EXPECT_EQ(platform::RegistryFileParseCount() - before, 1);

    WriteText(text('2'));  // replaced by a rename
    EXPECT_EQ(launcher::ReadRegistryDword("K", "n", 0), 2);
    ASSERT_EQ(platform::SetRegistryDword("K", "n", 3), platform::REGISTRY_OK);  // the store's own write
    EXPECT_EQ(launcher::ReadRegistryDword("K", "n", 0), 3);

    // In place: the inode stays.
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    WriteWholeFile(path, text('4') + "\"t\"=\"y\"\n");
    EXPECT_EQ(launcher::ReadRegistryDword("K", "n", 0), 4);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    WriteWholeFile(path, text('5') + "\"t\"=\"y\"\n");
    // The same length: only the time tells, and a clock tick may not have passed.
    struct timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec += 10;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(launcher::ReadRegistryDword("K", "n", 0), 5);
    before = platform::RegistryFileParseCount();
    EXPECT_EQ(launcher::ReadRegistryDword("K", "n", 0), 5);
    EXPECT_EQ(platform::RegistryFileParseCount(), before);

    // Within the same second: only the nanoseconds of the time tell.
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    WriteWholeFile(path, text('6') + "\"t\"=\"y\"\n");
    struct timespec sameSecond[2] = {info.st_atim, info.st_mtim};
    sameSecond[1].tv_nsec = info.st_mtim.tv_nsec == 0 ? 1 : info.st_mtim.tv_nsec - 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), sameSecond, 0), 0);
    EXPECT_EQ(launcher::ReadRegistryDword("K", "n", 0), 6);
}

}  // namespace
