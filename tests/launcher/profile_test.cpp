// Profile files read by the system's profile rules.
#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "platform/profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace {

// Each test writes small profile files into a temporary folder of its own and reads them back
// through GetProfileString and GetProfileInt. Most lookups pass a default that the file does not
// contain, so a value that was found can be told from the fallback. The cases cover how sections
// and keys match, how values are trimmed, cut and converted, and which files count as missing.
class Profile : public testing::Test {
protected:
    // The name is fixed, so a second Write in one test goes to the same path. Tests that need
    // several files at once name the others through dir.File.
    std::string Write(const std::string& text) {
        std::string path = dir.File("page.ini");
        WriteWholeFile(path, text);
        return path;
    }
    TempDir dir;
};

TEST_F(Profile, StringsFollowTheProfileRules) {
    // Line endings are mixed on purpose, and "name" occurs in two sections, so a lookup that
    // ignored the section would return the wrong value.
    std::string file = Write(
        "top=before any section\n"
        "[Base]\r\n"
        "  Name  =  padded value  \r\n"
        "quoted=\"  kept spaces  \"\n"
        "single='one'\n"
        "half=\"open\n"
        "twice=first\n"
        "TWICE=second\n"
        "empty=\n"
        "noequals\n"
        "[other]\n"
        "name=other section\n"
        "[BASE]\n"
        "late=in the second Base\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Base", "name", "padded value"},       // keys without case, trimmed both sides
        {"base", "NAME", "padded value"},       // sections without case
        {"Base", "quoted", "  kept spaces  "},  // one pair of quotes stripped, inside kept
        {"Base", "single", "one"},
        {"Base", "half", "\"open"},  // an unmatched quote stays
        {"Base", "twice", "first"},  // the first match wins
        {"Base", "empty", ""},       // present but empty: not the default
        {"Base", "late", "dflt"},    // only the first section of a name is read
        {"Base", "top", "dflt"},
        {"other", "name", "other section"},
        {"missing", "name", "dflt"},
        {"Base", "noequals", "dflt"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        uint32_t n = platform::GetProfileString(c.section, c.key, "dflt", buffer, sizeof buffer, file.c_str());
        EXPECT_STREQ(buffer, c.expected) << c.section << "/" << c.key;
        // The result is the length of the copied text without its terminator.
        EXPECT_EQ(n, std::strlen(c.expected)) << c.section << "/" << c.key;
    }
}

TEST_F(Profile, ValuesAndDefaultsAreCutToTheBuffer) {
    std::string file = Write("[s]\nlong=abcdefghij\n");
    // The buffer starts without a zero byte, so a missing terminator would show in the comparison.
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    // Five bytes hold four characters and the terminator, so abcdefghij becomes "abcd" and the
    // result is 4. A default that is too long is cut in the same way.
    EXPECT_EQ(platform::GetProfileString("s", "long", "", buffer, 5, file.c_str()), 4u);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(platform::GetProfileString("s", "gone", "0123456789", buffer, 5, file.c_str()), 4u);
    EXPECT_STREQ(buffer, "0123");
    // A null default acts as an empty string.
    EXPECT_EQ(platform::GetProfileString("s", "gone", nullptr, buffer, 5, file.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
    // With a size of 0 there is no room even for the terminator, and the result is 0.
    EXPECT_EQ(platform::GetProfileString("s", "long", "", buffer, 0, file.c_str()), 0u);
    EXPECT_EQ(platform::GetProfileString("s", "long", "dflt", buffer, 5, dir.File("none.ini").c_str()), 4u);
    EXPECT_STREQ(buffer, "dflt") << "a missing file gives the default";
}

TEST_F(Profile, IntegersAreTheLeadingNumber) {
    // Conversion stops at the first character that does not fit: 0x10 gives 0 and 3.9 gives 3. A
    // lone minus sign has no digits and takes the default. 4294967297 is 2^32 + 1 and keeps its
    // low 32 bits, which gives 1.
    std::string file = Write(
        "[n]\r\nplain=42\r\nneg=-17\r\nplus=+8\r\nspaced=  12  \r\ntail=12abc\r\ngarbage=abc\r\n"
        "empty=\r\nsign=-\r\nhex=0x10\r\nwrap=4294967297\r\nquoted=\"7\"\r\nfloat=3.9\r\n");
    struct Case {
        const char* key;
        int32_t expected;
    } cases[] = {
        {"plain", 42}, {"neg", -17}, {"plus", 8}, {"spaced", 12}, {"tail", 12}, {"garbage", 99}, {"empty", 99},
        {"sign", 99},  {"hex", 0},   {"wrap", 1}, {"quoted", 7},  {"float", 3}, {"missing", 99},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::GetProfileInt("n", c.key, 99, file.c_str()), c.expected) << c.key;
}

TEST_F(Profile, LfAndCrlfFilesReadAlike) {
    std::string lf = dir.File("lf.ini"), crlf = dir.File("crlf.ini");
    WriteWholeFile(lf, "[a]\nkey=value\nnum=5\n");
    WriteWholeFile(crlf, "[a]\r\nkey=value\r\nnum=5\r\n");
    for (const std::string& file : {lf, crlf}) {
        char buffer[16];
        platform::GetProfileString("a", "key", "", buffer, sizeof buffer, file.c_str());
        // A carriage return left on the value would make it "value\r" and fail here.
        EXPECT_STREQ(buffer, "value") << file;
        EXPECT_EQ(platform::GetProfileInt("a", "num", 0, file.c_str()), 5) << file;
    }
}

}  // namespace

namespace {

// Files no page can be: longer than a page may be (sparse, its keys at the start), a device,
// a pipe that nobody writes. Each reads as a missing file, without waiting or allocating.
TEST_F(Profile, AFileNoPageCanBeReadsAsMissing) {
    std::string longer = Write("[s]\nkey=value\n");
    // Growing the file by truncate leaves its text in place and adds zero bytes up to one past the
    // limit. The key is still there to be found, so getting the default shows that the size alone
    // rules the file out.
    ASSERT_EQ(truncate(longer.c_str(), off_t(platform::PROFILE_FILE_MAX_BYTES) + 1), 0);
    std::string device = dir.File("zero.ini");
    // Reading /dev/zero never reaches an end, so a reader that went on to the end of the file
    // would not return.
    std::filesystem::create_symlink("/dev/zero", device);
    std::string pipe = dir.File("pipe.ini");
    // Opening a pipe for reading normally waits until someone opens it for writing, which nobody
    // does here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& file : {longer, device, pipe}) {
        char buffer[16];
        EXPECT_EQ(platform::GetProfileString("s", "key", "dflt", buffer, sizeof buffer, file.c_str()), 4u) << file;
        EXPECT_STREQ(buffer, "dflt") << file;
        EXPECT_EQ(platform::GetProfileInt("s", "key", 7, file.c_str()), 7) << file;
    }
    std::string page = Write("[s]\nkey=value\n");
    // Exactly at the limit the file is accepted, and the zero bytes after the text do not disturb
    // the lookup.
    ASSERT_EQ(truncate(page.c_str(), off_t(platform::PROFILE_FILE_MAX_BYTES)), 0);
    char buffer[16];
    platform::GetProfileString("s", "key", "dflt", buffer, sizeof buffer, page.c_str());
    EXPECT_STREQ(buffer, "value") << "a page of the largest size still reads";
}

}  // namespace
