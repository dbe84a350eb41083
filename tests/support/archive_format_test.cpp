// The archive format as the reader takes it: header search, the entry chain, member
// decoding, listing, and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "support/archive_entry.h"
#include "support/archive_member.h"
#include "support/byte_scrambler.h"
#include "support/ice_cipher.h"
#include "support/memory_compression.h"

namespace {

// Checks the archive reader by packing members into a file, reading them back through lstream, and
// then damaging chosen bytes to see what is refused. Pack builds and writes the file and returns
// where each entry landed, so a test can rewrite one entry in a copy of the image with
// WriteArchiveEntryAt. ReadMember then opens the archive on demand and leaves it open in state
// shared by all streams. A test that writes the same file name again therefore calls CloseArchive
// first, so that the directory is read from the new bytes.
class ArchiveFormat : public ArchiveTest {};

// An archive of the given members (no header member unless asked), written as name.
std::vector<PackedEntry> Pack(const std::string& name, std::vector<PackMember> members, PackOptions options = {},
                              std::vector<uint8_t>* image = nullptr) {
    // The checks here are EXPECT and not ASSERT because gtest's ASSERT macros return without a
    // value, which does not compile in a function that returns the entries. The members were taken
    // by value, so moving them into the writer leaves the caller's own vector intact.
    ArchiveWriter writer(options);
    for (PackMember& m : members) EXPECT_TRUE(writer.Add(std::move(m)));
    std::vector<PackedEntry> placed;
    std::vector<uint8_t> bytes = writer.Build(&placed);
    EXPECT_TRUE(WriteBytesToFile(name, bytes));
    // The caller's image is replaced, not appended to, so one vector can serve several Pack calls
    // in a test.
    if (image) *image = bytes;
    return placed;
}

// Without the header member, placed[i] belongs to members[i] and the directory holds just the
// members given. With it, every index moves up by one.
PackOptions NoHeaderMember() {
    PackOptions options;
    options.headerMember = false;
    return options;
}

TEST_F(ArchiveFormat, PreambleEndsAtTheFirstZeroByteWherever) {
    // Around the 1024-byte blocks of the search, and well past the first one.
    for (size_t length : {0, 1, 1022, 1023, 1024, 1025, 2047, 3000}) {
        SCOPED_TRACE(length);
        PackOptions options = NoHeaderMember();
        options.preamble = std::string(length, 'p');
        Pack("pre.dat", {Member("x.txt", Bytes("preamble test"))}, options);
        // The result is the offset just past the header: the preamble, its zero byte, then the
        // header. With length 1023 the zero is the last byte of the first 1024-byte block and the
        // header starts in the second; with 1024 the zero itself opens the second block; with 0
        // the file begins with it.
        EXPECT_EQ(FindArchiveHeader("pre.dat"), length + 1 + ARCHIVE_HEADER_SIZE);
        EXPECT_EQ(ReadMember("pre.dat/x.txt"), Bytes("preamble test"));
        // ReadMember left pre.dat open, and the next round writes another file under the same
        // name.
        lstream().CloseArchive();
    }
}

TEST_F(ArchiveFormat, FilesWithoutTheHeaderAreNoArchives) {
    std::vector<uint8_t> good;
    Pack("good.dat", {Member("x.txt", Bytes("x"))}, NoHeaderMember(), &good);
    // NoHeaderMember leaves the preamble at its default, so a default PackOptions gives its length
    // here; the added one skips the zero byte that ends it.
    const uint32_t magicAt = uint32_t(PackOptions().preamble.size() + 1);
    // Each of the eight unmasked magic bytes matters.
    for (uint32_t i = 0; i < 8; ++i) {
        std::vector<uint8_t> bad = good;
        // Flipping one bit guarantees a byte different from the right one, whatever its value, and
        // leaves the other seven as they were.
        bad[magicAt + i] ^= 0x20;
        WriteBytesToFile("bad.dat", bad);
        // Zero can stand for "no header" because a found header ends at least one zero byte and
        // ARCHIVE_HEADER_SIZE into the file.
        EXPECT_EQ(FindArchiveHeader("bad.dat"), 0u) << i;
        EXPECT_FALSE(ReadMember("bad.dat/x.txt")) << i;
    }
    // No zero byte at all, in one block and in several.
    for (size_t length : {10, 1024, 5000}) {
        // 1024 bytes fill one search block exactly, so the search has to stop at the end of the
        // file; 5000 bytes are four full blocks and a last one of 904.
        WriteBytesToFile("nozero.dat", std::vector<uint8_t>(length, 'a'));
        EXPECT_EQ(FindArchiveHeader("nozero.dat"), 0u) << length;
    }
    // The header cut short.
    WriteBytesToFile("short.dat", std::vector<uint8_t>(good.begin(), good.begin() + magicAt + 15));
    // Fifteen bytes are kept after the zero byte, so all eight magic bytes are present and it is
    // the missing rest of the header that has to cause the refusal.
    EXPECT_EQ(FindArchiveHeader("short.dat"), 0u);
    EXPECT_EQ(FindArchiveHeader("missing.dat"), 0u);
    EXPECT_EQ(FindArchiveHeader(nullptr), 0u);
}

TEST_F(ArchiveFormat, EmptyDirectory) {
    std::vector<uint8_t> image;
    Pack("empty.dat", {}, NoHeaderMember(), &image);
    // With no entries, nothing follows the header, so its end is also the end of the file.
    EXPECT_EQ(FindArchiveHeader("empty.dat"), image.size());
    EXPECT_FALSE(ReadMember("empty.dat/anything"));
    EXPECT_NE(archive_stream, nullptr) << "the archive is open, only its directory is empty";
    EXPECT_TRUE(archive_directory.empty());
    // This name has no member part and still gives a good stream, so the null listing comes from
    // the empty directory and not from a failed open.
    lstream plain("empty.dat");
    ASSERT_TRUE(plain.IsGood());
    EXPECT_EQ(plain.ListArchive(), nullptr);
}

TEST_F(ArchiveFormat, OnlyWholeBlocksAreEnciphered) {
    std::vector<uint8_t> thirteen = Bytes("thirteen byte"), seven = Bytes("seven b");
    std::vector<uint8_t> image;
    std::vector<PackedEntry> placed =
        Pack("enc.dat", {Member("13", thirteen, PackCompression::Never), Member("7", seven, PackCompression::Never)},
             NoHeaderMember(), &image);
    EXPECT_EQ(ReadMember("enc.dat/13"), thirteen);
    EXPECT_EQ(ReadMember("enc.dat/7"), seven);

    // The stored bytes: one deciphered block then five only scrambled; seven only scrambled.
    ByteScrambler scrambler;
    IceCipher ice(0);
    KeyArchiveCipher(ice);
    // dataOffset counts from the start of the file, which lets it index the image directly.
    const uint8_t* stored13 = &image[placed[0].entry.dataOffset];
    uint8_t block[8];
    ice.Decrypt(stored13, block);
    // Deciphering comes before the XOR because the writer scrambles first and enciphers the
    // result. The table index runs on into the tail: bytes 0 to 7 use entries 0 to 7 and the five
    // left over use 8 to 12, with no restart after the block.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i] ^ scrambler.table[i], thirteen[i]) << i;
    for (int i = 8; i < 13; ++i) EXPECT_EQ(stored13[i] ^ scrambler.table[i], thirteen[i]) << i;
    const uint8_t* stored7 = &image[placed[1].entry.dataOffset];
    for (int i = 0; i < 7; ++i) EXPECT_EQ(stored7[i] ^ scrambler.table[i], seven[i]) << i;
    EXPECT_EQ(placed[0].entry.flags, uint32_t(ARCHIVE_ENCIPHERED));
}

TEST_F(ArchiveFormat, CompressedMemberMustUnpackToExactlyItsSize) {
    std::vector<uint8_t> text = TextBytes(5000), image;
    std::vector<PackedEntry> placed =
        Pack("z.dat", {Member("z.txt", text, PackCompression::Always)}, NoHeaderMember(), &image);
    ASSERT_TRUE(placed[0].entry.flags & ARCHIVE_COMPRESSED);
    EXPECT_EQ(ReadMember("z.dat/z.txt"), text);
    for (int64_t delta : {1, -1}) {
        SCOPED_TRACE(delta);
        std::vector<uint8_t> bad = image;
        ArchiveEntry entry = placed[0].entry;
        entry.unpackedSize = uint32_t(entry.unpackedSize + delta);
        // The stream still gives 5000 bytes. Stating 5001 leaves it one byte short, and stating
        // 4999 leaves no room for its last byte; both must fail instead of serving a padded or cut
        // member.
        ASSERT_TRUE(WriteArchiveEntryAt(bad, placed[0].entryOffset, entry));
        lstream().CloseArchive();
        WriteBytesToFile("z.dat", bad);
        EXPECT_FALSE(ReadMember("z.dat/z.txt"));
    }
}

// A member that states far more than its stored bytes (past the size unpacked at once) is
// unpacked as its stream grows: served whole when it unpacks to exactly its size, refused
// when it gives a byte more or less, also when its size is stated far past what it gives.
TEST_F(ArchiveFormat, CompressedMemberFarPastItsStoredBytesMustUnpackToExactlyItsSize) {
    std::vector<uint8_t> zeros(uint64_t(MEMBER_UNPACK_FREE_BYTES) * 2, 0), image;
    // One byte that is not zero keeps a buffer that was merely zero-filled from passing as the
    // unpacked member.
    zeros[12345] = 7;
    std::vector<PackedEntry> placed =
        Pack("z.dat", {Member("z.bin", zeros, PackCompression::Always)}, NoHeaderMember(), &image);
    ASSERT_TRUE(placed[0].entry.flags & ARCHIVE_COMPRESSED);
    // Guards the premise of the test: the stated size must exceed the stored bytes times the ratio
    // as well as the free size, or the member would be unpacked at once and the growing path would
    // go untested.
    ASSERT_GT(uint64_t(placed[0].entry.unpackedSize), uint64_t(placed[0].entry.storedSize) * MEMBER_UNPACK_RATIO);
    EXPECT_EQ(ReadMember("z.dat/z.bin"), zeros);
    for (int64_t delta : {1, -1}) {
        SCOPED_TRACE(delta);
        std::vector<uint8_t> bad = image;
        ArchiveEntry entry = placed[0].entry;
        entry.unpackedSize = uint32_t(entry.unpackedSize + delta);
        ASSERT_TRUE(WriteArchiveEntryAt(bad, placed[0].entryOffset, entry));
        lstream().CloseArchive();
        WriteBytesToFile("z.dat", bad);
        EXPECT_FALSE(ReadMember("z.dat/z.bin"));
    }
    // Text of 100 kB whose entry states the most its stored bytes could give.
    std::vector<uint8_t> text = TextBytes(100000);
    placed = Pack("t.dat", {Member("t.txt", text, PackCompression::Always)}, NoHeaderMember(), &image);
    ArchiveEntry entry = placed[0].entry;
    entry.unpackedSize = uint32_t(MaxUnpackedSize(entry.storedSize));
    // The overstated size has to lie past the free size too, so that this refusal also comes from
    // the growing path.
    ASSERT_GT(entry.unpackedSize, MEMBER_UNPACK_FREE_BYTES);
    ASSERT_TRUE(WriteArchiveEntryAt(image, placed[0].entryOffset, entry));
    lstream().CloseArchive();
    WriteBytesToFile("t.dat", image);
    EXPECT_FALSE(ReadMember("t.dat/t.txt"));
}

// A member stored as it is is served at its unpacked size, cut to the bytes it holds.
TEST_F(ArchiveFormat, PlainMemberIsServedAtItsUnpackedSizeNeverPastItsBytes) {
    std::vector<uint8_t> text = TextBytes(3000), image;
    std::vector<PackedEntry> placed =
        Pack("plain.dat", {Member("p.txt", text, PackCompression::Never)}, NoHeaderMember(), &image);
    ASSERT_FALSE(placed[0].entry.flags & ARCHIVE_COMPRESSED);
    ASSERT_EQ(placed[0].entry.storedSize, 3000u);
    struct Case {
        uint32_t unpackedSize, served;
    } cases[] = {{3000, 3000}, {1000, 1000}, {0, 0}, {2999, 2999}, {3001, 3000}, {0xFFFFFFFFu, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unpackedSize);
        std::vector<uint8_t> changed = image;
        ArchiveEntry entry = placed[0].entry;
        entry.unpackedSize = c.unpackedSize;
        ASSERT_TRUE(WriteArchiveEntryAt(changed, placed[0].entryOffset, entry));
        lstream().CloseArchive();
        WriteBytesToFile("plain.dat", changed);
        std::optional<std::vector<uint8_t>> got = ReadMember("plain.dat/p.txt");
        // This asks whether a member was served at all, not whether it has bytes: the case with
        // unpacked size 0 must give an empty vector, not nullopt.
        ASSERT_TRUE(got);
        // The size served is the smaller of the stated and the stored size: 2999 gives 2999, while
        // 3001 and 0xFFFFFFFF both give 3000.
        EXPECT_EQ(got->size(), c.served);
        EXPECT_TRUE(*got == std::vector<uint8_t>(text.begin(), text.begin() + c.served)) << "the member's first bytes";
    }
}

TEST_F(ArchiveFormat, LaterOfTwoNamesDifferingInCaseWins) {
    Pack("case.dat", {Member("Menu/Font.TGA", Bytes("first")), Member("menu/font.tga", Bytes("second"))});
    // Even the exact spelling of the first member gets the second one's bytes, because lookup
    // ignores case and both names are the same key. The last lookup shows that a backslash matches
    // a slash.
    EXPECT_EQ(ReadMember("case.dat/Menu/Font.TGA"), Bytes("second"));
    EXPECT_EQ(ReadMember("case.dat/menu/font.tga"), Bytes("second"));
    EXPECT_EQ(ReadMember("case.dat/MENU\\FONT.tga"), Bytes("second"));
}

TEST_F(ArchiveFormat, NamesOfTheWholeFieldAreNeverFound) {
    std::string longest(259, 'n'), full(260, 'f');
    Pack("names.dat", {Member(longest, Bytes("259")), Member(full, Bytes("260"))});
    ASSERT_TRUE(ReadMember("names.dat/the lstream header"));  // opens the archive
    // FindArchiveEntry takes only a name and searches the shared directory, so the read above has
    // to fill it first. 259 characters plus a terminator just fit the 260-byte field.
    const ArchiveEntry* found = FindArchiveEntry(longest.c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->storedSize, 3u);
    // The 260-character name fills its field without a terminator: it is cut at the field's
    // end and no lookup can reach it.
    EXPECT_EQ(std::string(archive_directory.back().name), full);
    EXPECT_EQ(FindArchiveEntry(full.c_str()), nullptr);
    EXPECT_EQ(FindArchiveEntry(""), nullptr);
    EXPECT_EQ(FindArchiveEntry(nullptr), nullptr);
    // Through lstream a path of 260 characters or more is never a member.
    EXPECT_FALSE(ReadMember("names.dat/" + longest));
}

TEST_F(ArchiveFormat, ChainThatLoopsBackEndsTheDirectory) {
    std::vector<uint8_t> image;
    std::vector<PackedEntry> placed =
        Pack("loop.dat", {Member("a", Bytes("A")), Member("b", Bytes("B")), Member("c", Bytes("C"))}, NoHeaderMember(),
             &image);
    struct Case {
        const char* what;
        size_t from, to;
    } cases[] = {{"to the first", 2, 0}, {"to itself", 1, 1}, {"to the middle", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = image;
        ArchiveEntry entry = placed[c.from].entry;
        entry.nextOffset = placed[c.to].entryOffset;
        WriteArchiveEntryAt(bad, placed[c.from].entryOffset, entry);
        lstream().CloseArchive();
        WriteBytesToFile("loop.dat", bad);
        EXPECT_EQ(ReadMember("loop.dat/a"), Bytes("A"));
        // Entries up to and including the one with the changed link are kept. When b points to
        // itself the directory holds a and b, and c is lost because nothing links to it any more;
        // when c points back, all three stay.
        EXPECT_EQ(archive_directory.size(), c.from + 1);
        // The entry whose link was changed must still serve its own data: from 2 gives member "c"
        // with the content "C".
        EXPECT_EQ(ReadMember("loop.dat/" + std::string(1, char('a' + c.from))),
                  std::vector<uint8_t>{uint8_t('A' + c.from)});
    }
}

TEST_F(ArchiveFormat, SizesAndOffsetsBeyondTheFileAreRefused) {
    std::vector<uint8_t> image;
    std::vector<PackedEntry> placed = Pack("sizes.dat",
                                           {Member("plain", TextBytes(3000), PackCompression::Never),
                                            Member("packed", TextBytes(3000), PackCompression::Always)},
                                           NoHeaderMember(), &image);
    const uint32_t fileSize = uint32_t(image.size());
    // Each case breaks one bound. In the wrapping one, 0xFFFFFF00 + 0x200 is 0x100 in 32 bits,
    // which lies inside this file, so a sum taken in 32 bits would let the entry through.
    struct Case {
        const char* what;
        size_t index;
        uint32_t dataOffset, storedSize, unpackedSize;
    } cases[] = {
        {"stored size past the end", 0, placed[0].entry.dataOffset, fileSize, 3000},
        {"stored size of 4 GB", 0, placed[0].entry.dataOffset, 0xFFFFFFF0u, 3000},
        {"offset past the end", 0, fileSize, 1, 1},
        {"offset plus size wraps", 0, 0xFFFFFF00u, 0x200, 0x200},
        {"unpacked size zlib cannot reach", 1, placed[1].entry.dataOffset, placed[1].entry.storedSize, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = image;
        ArchiveEntry entry = placed[c.index].entry;
        entry.dataOffset = c.dataOffset;
        entry.storedSize = c.storedSize;
        entry.unpackedSize = c.unpackedSize;
        // The bounds rule is checked on the entry alone first, then through a real file, so a
        // failure shows whether the rule or its use in the reader is at fault.
        EXPECT_FALSE(ArchiveEntryFits(entry, fileSize));
        WriteArchiveEntryAt(bad, placed[c.index].entryOffset, entry);
        lstream().CloseArchive();
        WriteBytesToFile("sizes.dat", bad);
        EXPECT_FALSE(ReadMember(std::string("sizes.dat/") + placed[c.index].entry.name));
        // The other member is still served.
        const PackedEntry& other = placed[1 - c.index];
        EXPECT_EQ(ReadMember(std::string("sizes.dat/") + other.entry.name), TextBytes(3000));
    }
    // The bound is what deflate can reach: a real stream of zeros sits under it.
    std::vector<uint8_t> zeros(1 << 22, 0), packed(zeros.size());
    // Four MiB of zeros at the best level come close to the highest ratio deflate can give, which
    // makes this a demanding test of the bound.
    uint32_t n = PackBuffer(zeros.data(), packed.data(), uint32_t(zeros.size()), 1);
    ASSERT_GT(n, 0u);
    EXPECT_LE(zeros.size(), MaxUnpackedSize(n));
}

TEST_F(ArchiveFormat, ChainCutShortKeepsTheEntriesBefore) {
    std::vector<uint8_t> image;
    std::vector<PackedEntry> placed =
        Pack("cut.dat", {Member("a", Bytes("A")), Member("b", Bytes("B"))}, NoHeaderMember(), &image);
    // The last entry points at 100 bytes of junk: too short for an entry.
    std::vector<uint8_t> junk(100, 0x5A);
    ArchiveEntry last = placed[1].entry;
    // The link must be set before the junk is appended, while image.size() is still the offset at
    // which the junk will begin.
    last.nextOffset = uint32_t(image.size());
    image.insert(image.end(), junk.begin(), junk.end());
    WriteArchiveEntryAt(image, placed[1].entryOffset, last);
    WriteBytesToFile("cut.dat", image);
    // The short read at the end of the chain must not spoil the reads after it.
    EXPECT_EQ(ReadMember("cut.dat/b"), Bytes("B"));
    EXPECT_EQ(ReadMember("cut.dat/a"), Bytes("A"));
    EXPECT_EQ(archive_directory.size(), 2u);
}

TEST_F(ArchiveFormat, TruncatedAtEveryOffsetServesOnlyIntactMembers) {
    std::vector<PackMember> members = {
        Member("plain.txt", Bytes("plain, not enciphered"), PackCompression::Never, false),
        Member("dir/thirteen", Bytes("thirteen byte")),
        Member("dir/text.txt", TextBytes(600), PackCompression::Always),
        Member("noise.bin", RandomBytes(200, 3)),
        Member("empty", {}),
    };
    std::vector<std::vector<uint8_t>> contents;
    for (const PackMember& m : members) contents.push_back(m.bytes);
    std::vector<uint8_t> image;
    std::vector<PackedEntry> placed = Pack("whole.dat", members, {}, &image);
    ASSERT_EQ(placed.size(), members.size() + 1);  // and the header member

    // The loop includes the full length, so the last round also proves that every member is served
    // from the undamaged file.
    for (size_t length = 0; length <= image.size(); ++length) {
        const std::string name = "cut.dat";
        lstream().CloseArchive();  // the directory is read again for every length
        WriteBytesToFile(name, std::vector<uint8_t>(image.begin(), image.begin() + std::ptrdiff_t(length)));
        for (size_t i = 0; i < members.size(); ++i) {
            const ArchiveEntry& entry = placed[i + 1].entry;
            // A member counts as intact once its last stored byte is in the file. This relies on
            // the writer placing its entry, and the chain leading to it, ahead of its data. The
            // empty member needs only its data offset to be reached. The sum is taken in 64 bits
            // so that it cannot wrap.
            bool intact = length >= uint64_t(entry.dataOffset) + entry.storedSize;
            std::optional<std::vector<uint8_t>> got = ReadMember(name + "/" + members[i].name);
            ASSERT_EQ(got.has_value(), intact) << "length " << length << ", " << members[i].name;
            if (got) {
                ASSERT_EQ(*got, contents[i]) << "length " << length << ", " << members[i].name;
            }
        }
    }
}

TEST_F(ArchiveFormat, ListingInChainOrderWithoutTheHeaderMember) {
    // The hour expected below is right only in UTC, so the zone is fixed before any listing is
    // made; tzset makes the C library take up the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    std::vector<PackMember> members = {
        Member("b/plain", Bytes("plain"), PackCompression::Never, false),
        Member("a/packed", TextBytes(4000), PackCompression::Always, false),
        Member("c/enciphered", RandomBytes(100, 1), PackCompression::Never, true),
        Member("d/both", TextBytes(4000), PackCompression::Always, true),
    };
    // 2001-02-03 04:05:06 UTC.
    members[0].time = (981173106ULL + 11644473600ULL) * 10000000ULL;
    members[1].time = 0;  // before 1970: no calendar fields
    std::vector<PackedEntry> placed = Pack("list.dat", members);

    lstream stream("list.dat/b/plain");
    ASSERT_TRUE(stream.IsGood());
    ArchiveListItem* item = stream.ListArchive();
    std::vector<std::string> names;
    std::vector<int32_t> kinds;
    // The links are plain ListNode pointers, so each node is cast to the row type to reach its
    // name and kind.
    for (ListNode* node = item; node; node = node->next) {
        auto* row = static_cast<ArchiveListItem*>(node);
        names.push_back(row->name);
        kinds.push_back(row->kind);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"b/plain", "a/packed", "c/enciphered", "d/both"}));
    EXPECT_EQ(kinds, (std::vector<int32_t>{ARCHIVE_KIND_PLAIN, ARCHIVE_KIND_COMPRESSED, ARCHIVE_KIND_ENCIPHERED,
                                           ARCHIVE_KIND_COMPRESSED_ENCIPHERED}));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->storedSize, 5u);
    EXPECT_EQ(item->unpackedSize, 5u);
    // The time stored is in 100-nanosecond ticks since 1601. 11644473600 is the number of seconds
    // from 1601 to 1970, so adding it to the Unix time 981173106 and multiplying by ten million
    // gives this date.
    EXPECT_EQ(item->year, 2001);
    EXPECT_EQ(item->month, 2);
    EXPECT_EQ(item->day, 3);
    EXPECT_EQ(item->hour, 4);
    EXPECT_EQ(item->minute, 5);
    EXPECT_EQ(item->second, 6);
    auto* second = static_cast<ArchiveListItem*>(item->next);
    EXPECT_EQ(second->unpackedSize, 4000u);
    // placed[0] is the header member and placed[1] is "b/plain", so the second row listed
    // corresponds to placed[2].
    EXPECT_EQ(second->storedSize, placed[2].entry.storedSize);
    EXPECT_EQ(second->year, 0);
    EXPECT_EQ(archive_listing.count, 4);

    // A second listing replaces the first; any Close empties it.
    EXPECT_NE(stream.ListArchive(), nullptr);
    EXPECT_EQ(archive_listing.count, 4);
    // The stream closed here is a new one that never opened anything, which shows that the listing
    // is shared and not owned by the stream that made it. The checks on item and second come
    // earlier because their listing has been replaced by now.
    lstream().Close();
    EXPECT_EQ(archive_listing.count, 0);
    lstream notGood("list.dat/missing");
    EXPECT_EQ(notGood.ListArchive(), nullptr);
    // The zone belongs to the whole process, so it is dropped again before other tests run.
    unsetenv("TZ");
    tzset();
}

}  // namespace
