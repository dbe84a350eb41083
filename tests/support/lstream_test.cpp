// The read stream: members served by path, seeks and reads, the plain-file fallback, and the
// shared archive state across streams and archive switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_fixture.h"

namespace {

class LStream : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        mixed = {
            Member("empty.bin", {}),
            Member("tiny.txt", Bytes("a")),
            Member("seven.bin", Bytes("7 bytes")),
            Member("eight.bin", Bytes("8 bytes!")),
            Member("menu/font2.tga", RandomBytes(4096 + 13, 2)),
            Member("large/text.txt", TextBytes(3 << 20)),
            Member("large/noise.bin", RandomBytes(300000, 4)),
            Member("a/b/c/deep.bin", TextBytes(1000), PackCompression::Never),
            Member("plain.txt", Bytes("neither compressed nor enciphered"), PackCompression::Never, false),
        };
        ArchiveWriter writer;
        for (const PackMember& m : mixed) writer.Add(m);
        ASSERT_TRUE(writer.Write("menu.dat", &placed));
    }

    std::vector<PackMember> mixed;
    std::vector<PackedEntry> placed;
};

TEST_F(LStream, MixedMembersReadBackByteForByte) {
    for (const PackMember& m : mixed) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(ReadMember("menu.dat/" + m.name), m.bytes);
    }
    // The packer compressed what shrinks and stored the rest.
    auto flags = [&](const std::string& name) {
        for (const PackedEntry& p : placed)
            if (name == p.entry.name) return p.entry.flags;
        return 0xFFFFFFFFu;
    };
    EXPECT_EQ(flags("large/text.txt"), uint32_t(ARCHIVE_COMPRESSED | ARCHIVE_ENCIPHERED));
    EXPECT_EQ(flags("large/noise.bin"), uint32_t(ARCHIVE_ENCIPHERED));
    EXPECT_EQ(flags("plain.txt"), 0u);
}

// A bounded open takes the bound before it reads: read whole, a member longer than the bound
// is refused (and the path falls back to a plain file that is not there); read from its head,
// any member gives its first bytes up to the bound, an enciphered block cut by the bound and a
// compressed stream inflated no further than it included.
TEST_F(LStream, BoundedOpensTakeTheWholeMemberOrItsHead) {
    for (const PackMember& m : mixed) {
        const uint64_t size = m.bytes.size();
        for (uint64_t bound : {uint64_t(0), uint64_t(1), uint64_t(7), uint64_t(8), uint64_t(9), uint64_t(4096),
                               size ? size - 1 : 0, size, size + 1}) {
            SCOPED_TRACE(m.name + ", bound " + std::to_string(bound));
            const std::string path = "menu.dat/" + m.name;
            lstream whole(path.c_str(), LSTREAM_READ, LSTREAM_DEFAULT_PROTECTION, bound, LSTREAM_WHOLE);
            EXPECT_EQ(whole.IsGood(), size <= bound);
            EXPECT_EQ(whole.fromArchive != 0, size <= bound);
            lstream head(path.c_str(), LSTREAM_READ, LSTREAM_DEFAULT_PROTECTION, bound, LSTREAM_HEAD);
            ASSERT_TRUE(head.IsGood());
            const uint64_t want = std::min(size, bound);
            ASSERT_EQ(head.Length(), want);
            std::vector<uint8_t> got(want);
            head.Read(got.data(), uint32_t(want));
            EXPECT_EQ(head.Tell(), want);
            EXPECT_TRUE(got == std::vector<uint8_t>(m.bytes.begin(), m.bytes.begin() + std::ptrdiff_t(want)));
        }
    }
}

TEST_F(LStream, SeeksTellsAndPartialReads) {
    const std::vector<uint8_t>& text = mixed[5].bytes;
    const uint32_t size = uint32_t(text.size());
    lstream stream("menu.dat/large/text.txt");
    ASSERT_TRUE(stream.IsGood());
    EXPECT_EQ(stream.fromArchive, 1);
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_EQ(stream.Seek(0, LSTREAM_SEEK_END).Tell(), size);

    struct Step {
        uint32_t offset;
        int32_t direction;
        uint32_t expectPosition;
    } steps[] = {
        {1000, LSTREAM_SEEK_SET, 1000},
        {500, LSTREAM_SEEK_CUR, 1500},
        {10, LSTREAM_SEEK_END, size - 10},
        {size + 5, LSTREAM_SEEK_SET, size},     // past the end: the end
        {100, LSTREAM_SEEK_CUR, size},          // relative past the end
        {size + 5, LSTREAM_SEEK_END, size},     // wraps below zero: the end
        {7, 99, 7},                             // any other direction counts from the start
        {0xFFFFFFF0u, LSTREAM_SEEK_CUR, size},  // wraps past 4 GB: the end
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.offset << " dir " << s.direction);
        stream.Seek(s.offset, s.direction);
        EXPECT_EQ(stream.Tell(), s.expectPosition);
    }

    // Reads deliver what is left and move on by that much.
    std::vector<uint8_t> buffer(5000, 0xEE);
    stream.Seek(size - 100, LSTREAM_SEEK_SET).Read(buffer.data(), 5000);
    EXPECT_EQ(stream.Tell(), size);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 100, text.end() - 100));
    EXPECT_EQ(buffer[100], 0xEE);
    stream.Read(buffer.data(), 10);  // at the end: nothing
    EXPECT_EQ(stream.Tell(), size);
    EXPECT_TRUE(stream.IsGood());
    // Pieces read one after another make up the member.
    std::vector<uint8_t> pieces;
    stream.Seek(0, LSTREAM_SEEK_SET);
    for (uint32_t chunk = 1; pieces.size() < size; chunk = chunk * 3 + 1) {
        std::vector<signed char> part(chunk);
        uint32_t before = stream.Tell();
        stream.Read(part.data(), chunk);
        pieces.insert(pieces.end(), part.begin(), part.begin() + (stream.Tell() - before));
    }
    EXPECT_EQ(pieces, text);
}

TEST_F(LStream, PathFormsOfTheSameMember) {
    std::vector<uint8_t> font = mixed[4].bytes;
    EXPECT_EQ(ReadMember("menu.dat/menu/font2.tga"), font);
    // Member names compare without case and take either separator. The archive's own file
    // name is looked up in the file system, which is case-sensitive here.
    EXPECT_EQ(ReadMember("menu.dat\\MENU\\FONT2.TGA"), font);
    EXPECT_EQ(ReadMember("menu.dat/Menu\\Font2.tga"), font);
    EXPECT_FALSE(ReadMember("menu.dat/menu//font2.tga"));

    // No member part: the whole path is a plain file.
    lstream whole("menu.dat");
    EXPECT_TRUE(whole.IsGood());
    EXPECT_EQ(whole.fromArchive, 0);
    EXPECT_EQ(whole.Seek(0, LSTREAM_SEEK_END).Tell(), std::filesystem::file_size("menu.dat"));
    lstream slash("menu.dat/");
    EXPECT_FALSE(slash.IsGood());
    EXPECT_EQ(slash.fromArchive, 0);
}

TEST_F(LStream, MissingMembersFallBackToPlainFiles) {
    lstream missing("menu.dat/no/such.tga");
    EXPECT_FALSE(missing.IsGood());
    EXPECT_FALSE(missing.IsBad()) << "a file that failed to open is not bad";
    // The fallback opens the whole path: here a file whose name holds a backslash, and a
    // path through a real folder.
    WriteWholeFile("menu.dat\\readme.txt", "plain beside the archive");
    lstream beside("menu.dat\\readme.txt");
    ASSERT_TRUE(beside.IsGood());
    EXPECT_EQ(beside.fromArchive, 0);
    char text[6] = {};
    beside.Read(text, 5);
    EXPECT_STREQ(text, "plain");
    std::filesystem::create_directory("textures");
    WriteWholeFile("textures/wall.tga", "tga");
    lstream folder("textures/wall.tga");
    EXPECT_TRUE(folder.IsGood());
    EXPECT_EQ(folder.Seek(0, LSTREAM_SEEK_END).Tell(), 3u);
    // A path too long to be a member is opened as a plain file, too.
    EXPECT_FALSE(lstream(("menu.dat/" + std::string(300, 'x')).c_str()).IsGood());
}

TEST_F(LStream, EmptyUnopenedAndMissingStreams) {
    lstream empty("");
    EXPECT_FALSE(empty.IsGood());
    EXPECT_FALSE(empty.IsBad());
    EXPECT_EQ(empty.emptyName, 1);
    EXPECT_EQ(empty.Seek(0, LSTREAM_SEEK_END).Tell(), 0u);

    lstream unopened;
    EXPECT_FALSE(unopened.IsGood());
    EXPECT_TRUE(unopened.IsBad());
    EXPECT_EQ(unopened.Tell(), 0u);
    char c = 'x';
    unopened.Seek(5, LSTREAM_SEEK_SET).Read(&c, 1);
    EXPECT_EQ(c, 'x');

    lstream missing("no-such-file.tga");
    EXPECT_FALSE(missing.IsGood());
    EXPECT_FALSE(missing.IsBad());
    lstream null(nullptr);
    EXPECT_FALSE(null.IsGood());
}

TEST_F(LStream, PlainFileRecoversAfterAShortRead) {
    WriteWholeFile("short.txt", "0123456789");
    lstream stream("short.txt");
    char buffer[20] = {};
    stream.Read(buffer, 20);
    EXPECT_FALSE(stream.IsGood());
    stream.Seek(4, LSTREAM_SEEK_SET);
    EXPECT_TRUE(stream.IsGood());
    EXPECT_EQ(stream.Tell(), 4u);
    stream.Read(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "456");
}

TEST_F(LStream, SwitchingArchivesKeepsEachStreamsData) {
    ArchiveWriter other;
    other.Add(Member("sound/track02.wav", TextBytes(20000)));
    ASSERT_TRUE(other.Write("sound.dat"));

    lstream font("menu.dat/menu/font2.tga");
    ASSERT_TRUE(font.IsGood());
    EXPECT_EQ(archive_name, "menu.dat");
    // The second archive closes the first; opening it destroyed the scrambler on the way,
    // and the new directory was still read.
    lstream track("sound.dat/sound/track02.wav");
    ASSERT_TRUE(track.IsGood());
    EXPECT_EQ(archive_name, "sound.dat");
    EXPECT_NE(archive_scrambler, nullptr);
    EXPECT_EQ(archive_directory.size(), 2u);

    std::vector<uint8_t> got(mixed[4].bytes.size());
    font.Read(got.data(), uint32_t(got.size()));
    EXPECT_EQ(got, mixed[4].bytes);
    EXPECT_EQ(ReadMember("sound.dat/sound/track02.wav"), TextBytes(20000));
    // And back again.
    EXPECT_EQ(ReadMember("menu.dat/tiny.txt"), Bytes("a"));
    EXPECT_EQ(archive_name, "menu.dat");
    EXPECT_FALSE(ReadMember("menu.dat/sound/track02.wav"));
}

TEST_F(LStream, ReopeningAndClosing) {
    lstream stream("menu.dat/tiny.txt");
    ASSERT_TRUE(stream.IsGood());
    EXPECT_NE(stream.Open("menu.dat/seven.bin"), 0);
    EXPECT_EQ(stream.Seek(0, LSTREAM_SEEK_END).Tell(), 7u);
    EXPECT_EQ(stream.Close(), 1);
    EXPECT_FALSE(stream.IsGood());
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_EQ(stream.data, nullptr);
    EXPECT_EQ(archive_scrambler, nullptr);
    EXPECT_NE(archive_stream, nullptr) << "the archive stays open";
    // The next open builds the scrambler again and uses the directory already read.
    EXPECT_NE(stream.Open("menu.dat/eight.bin"), 0);
    EXPECT_TRUE(stream.IsGood());
    EXPECT_NE(archive_scrambler, nullptr);
    // A heap stream is deleted through its base, as loaders do.
    lstream* heap = new lstream("menu.dat/a/b/c/deep.bin");
    EXPECT_TRUE(heap->IsGood());
    delete heap;
}

}  // namespace
