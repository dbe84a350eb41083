// The pack program: a folder into an archive and back out through lstream, reproducibly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "common/run_program.h"

namespace fs = std::filesystem;

namespace {

// The path climbs out of the test binaries' folder into its sibling tools, so the program must be
// built there before these tests run.
const std::string PACK = std::string(TAVRINEL_TEST_BIN_DIR) + "/../tools/pack";

// Each test builds its input on disk, runs the real program as a child process and judges it by
// exit code, printed text and files left behind. The program runs inside the test's own folder, so
// "src" in an argument and File("src") name the same place.
class PackTool : public ArchiveTest {
protected:
    // Listed times are local: pin the zone.
    ProgramResult Pack(const std::vector<std::string>& args) {
        return RunProgram(PACK, args, dir.path().string(), {"TZ=UTC"});
    }

    // One file for each case: 5000 equal bytes that shrink, noise that does not, an empty file,
    // and a capital V that sorts before the lower-case names.
    void MakeTree() {
        fs::create_directories(File("src/menu"));
        fs::create_directories(File("src/sound/music"));
        WriteWholeFile(File("src/menu/font2.tga"), std::string(5000, 'f'));
        std::vector<uint8_t> noise = RandomBytes(70000, 9);
        WriteWholeFile(File("src/sound/music/track02.wav"), std::string(noise.begin(), noise.end()));
        WriteWholeFile(File("src/empty"), "");
        WriteWholeFile(File("src/Voice.txt"), "seven b");
    }
};

// Flattens a folder into sorted "path=contents" strings, such as "out/ok/fine.txt=fine". The sort
// is needed because directory iteration has no set order. Empty folders leave no trace in the
// result.
std::vector<std::string> TreeOf(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files.push_back(fs::relative(e.path(), root).generic_string() + "=" + ReadWholeFile(e.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(PackTool, BuildListExtractRoundTrip) {
    MakeTree();
    ProgramResult built = Pack({"build", "src", "game.dat"});
    ASSERT_EQ(built.exitCode, 0) << built.err;

    // The first number is the stored size and the second the unpacked one: 29 of 5000 for the
    // font. The date is a fixed default, not the time the files were just written.
    ProgramResult listed = Pack({"list", "game.dat"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // Sorted by name; compressed only where that shrinks the member; all enciphered.
    EXPECT_EQ(listed.out,
              "ice               7          7 2000-01-01 00:00:00 Voice.txt\n"
              "ice               0          0 2000-01-01 00:00:00 empty\n"
              "zlib+ice         29       5000 2000-01-01 00:00:00 menu/font2.tga\n"
              "ice           70000      70000 2000-01-01 00:00:00 sound/music/track02.wav\n");

    ProgramResult extracted = Pack({"extract", "game.dat", "out"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    EXPECT_EQ(TreeOf(File("out")), TreeOf(File("src")));

    // Single members, by path, and a missing one.
    ProgramResult one = Pack({"extract", "game.dat", "one", "menu/font2.tga", "no/such"});
    // A missing name fails the run but does not stop the members that were found from being
    // written.
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_EQ(ReadWholeFile(File("one/menu/font2.tga")), std::string(5000, 'f'));
    EXPECT_NE(one.err.find("no/such"), std::string::npos);
}

TEST_F(PackTool, SameInputGivesTheSameBytes) {
    MakeTree();
    ASSERT_EQ(Pack({"build", "src", "a.dat"}).exitCode, 0);
    // A later modification time changes nothing without --mtime.
    fs::last_write_time(File("src/empty"), fs::file_time_type::clock::now() + std::chrono::hours(5));
    ASSERT_EQ(Pack({"build", "src", "b.dat"}).exitCode, 0);
    EXPECT_EQ(ReadWholeFile(File("a.dat")), ReadWholeFile(File("b.dat")));
    // Another seed masks differently but holds the same members.
    ASSERT_EQ(Pack({"build", "src", "c.dat", "--seed", "99"}).exitCode, 0);
    // Different bytes alone could also mean damaged contents, so a member is read back from both
    // archives.
    EXPECT_NE(ReadWholeFile(File("a.dat")), ReadWholeFile(File("c.dat")));
    EXPECT_EQ(ReadMember("c.dat/menu/font2.tga"), ReadMember("a.dat/menu/font2.tga"));
    // A fixed time of our own: 2001-02-03 04:05:06 UTC.
    ASSERT_EQ(Pack({"build", "src", "d.dat", "--filetime", "126256467060000000", "--store", "--plain"}).exitCode, 0);
    // Storing keeps the font at 5000 of 5000 bytes, and the time matches only because Pack pins
    // the zone.
    ProgramResult listed = Pack({"list", "d.dat"});
    EXPECT_NE(listed.out.find("plain          5000       5000 2001-02-03 04:05:06 menu/font2.tga\n"), std::string::npos)
        << listed.out;
}

TEST_F(PackTool, RefusesWhatCannotBeReadBack) {
    fs::create_directories(File("src"));
    WriteWholeFile(File("src/Font.tga"), "1");
    // This needs a case-sensitive file system; elsewhere the second write would replace the first
    // file and nothing would collide.
    WriteWholeFile(File("src/font.TGA"), "2");
    ProgramResult collision = Pack({"build", "src", "x.dat"});
    EXPECT_EQ(collision.exitCode, 1);
    EXPECT_NE(collision.err.find("only in case"), std::string::npos) << collision.err;
    EXPECT_FALSE(fs::exists(File("x.dat")));

    // Without a fresh folder the colliding names would fail the next build too and hide the long
    // name's refusal.
    fs::remove_all(File("src"));
    fs::create_directories(File("src"));
    WriteWholeFile(File("src/" + std::string(255, 'n')), "long");
    EXPECT_EQ(Pack({"build", "src", "x.dat"}).exitCode, 1);

    WriteWholeFile(File("not.dat"), "no archive here");
    EXPECT_EQ(Pack({"list", "not.dat"}).exitCode, 1);
    // An unknown command exits with 2, apart from the 1 of a command that failed.
    EXPECT_EQ(Pack({"frobnicate"}).exitCode, 2);
}

TEST_F(PackTool, ExtractKeepsMemberNamesInsideTheFolder) {
    // Names come from the file: one written by someone else may try to leave the folder.
    ArchiveWriter writer;
    writer.Add(Member("../escaped.txt", Bytes("up")));
    writer.Add(Member("/abs.txt", Bytes("abs")));
    writer.Add(Member("ok/./dot.txt", Bytes("dot")));
    writer.Add(Member("ok/fine.txt", Bytes("fine")));
    ASSERT_TRUE(writer.Write(File("evil.dat")));
    fs::create_directories(File("deep/out"));
    // Run two folders down, so that "../escaped.txt" would land in deep, still within the test's
    // folder. Pack always starts at the top, hence the direct call.
    ProgramResult result = RunProgram(PACK, {"extract", "../../evil.dat", "."}, File("deep/out"));
    EXPECT_EQ(result.exitCode, 1);
    // Even "ok/./dot.txt", which would stay inside, is left out, while the good member beside it
    // is still extracted.
    EXPECT_EQ(TreeOf(File("deep")), std::vector<std::string>{"out/ok/fine.txt=fine"});
    EXPECT_FALSE(fs::exists(File("deep/escaped.txt")));
    // The machine may have a file of this name already, so only one with the member's contents
    // counts as a failure.
    EXPECT_FALSE(fs::exists("/abs.txt") && ReadWholeFile("/abs.txt") == "abs");
}

}  // namespace
