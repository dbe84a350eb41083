// The byte images of the fixed records and their text fields.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "frontend/records.h"
#include "record_helpers.h"

namespace {

// Each field gets its own value, so a shifted or swapped field shows up at a known offset. The
// text fields lie back to back without alignment: the nickname takes bytes 0 to 30, the full name
// 31 to 71, and the age follows at 72.
TEST(RecordImage, PlayerFieldsSitAtTheirOffsets) {
    PlayerRecord r{};
    SetRecordText(r.nickname, "Nick");
    SetRecordText(r.fullName, "Full Name");
    // Four different bytes make the order visible: the image must hold 04 03 02 01 from offset 72.
    r.age = 0x01020304;
    SetRecordText(r.height, "1.8");
    r.weight = -2;
    SetRecordText(r.style, "Offensive");
    SetRecordText(r.motto, "M");
    SetRecordText(r.shooting, "Poor");
    SetRecordText(r.tactics, "Average");
    SetRecordText(r.attitude, "Good");
    SetRecordText(r.fitness, "Good");
    SetRecordText(r.description, "D");
    r.rosterGroup = 2;
    r.male = 1;
    r.model = 3;
    r.human = 1;
    // The gap bytes belong to the image. Index 1 stays zero from the value initialisation, so
    // bytes 365 to 367 must read A1 00 A3.
    r.unused[0] = 0xA1;
    r.unused[2] = 0xA3;
    r.games = 7;
    r.scoredAgainst = 0x11223344;
    r.scoredFor = int32_t(0x80000001);
    std::string b = Image(r);
    ASSERT_EQ(b.size(), 380u);
    // The explicit length takes in the terminator; a plain literal would compare only the four
    // letters.
    EXPECT_EQ(b.substr(0, 5), std::string("Nick\0", 5));
    EXPECT_EQ(b.substr(31, 10), std::string("Full Name\0", 10));
    EXPECT_EQ(ReadLe32(b, 72), 0x01020304u);
    EXPECT_EQ(b.substr(76, 4), std::string("1.8\0", 4));
    // -2 is stored as two's complement, hence 0xFFFFFFFE when read back unsigned.
    EXPECT_EQ(ReadLe32(b, 92), 0xFFFFFFFEu);
    EXPECT_EQ(b.substr(96, 9), "Offensive");
    EXPECT_EQ(b[111], 'M');
    EXPECT_EQ(b.substr(174, 4), "Poor");
    EXPECT_EQ(b.substr(189, 7), "Average");
    EXPECT_EQ(b.substr(204, 4), "Good");
    EXPECT_EQ(b.substr(219, 4), "Good");
    EXPECT_EQ(b[234], 'D');
    EXPECT_EQ(b.substr(361, 7), std::string("\x02\x01\x03\x01\xA1\x00\xA3", 7));
    EXPECT_EQ(ReadLe32(b, 368), 7u);
    EXPECT_EQ(ReadLe32(b, 372), 0x11223344u);
    EXPECT_EQ(ReadLe32(b, 376), 0x80000001u);
}

TEST(RecordImage, WeaponAndArenaFieldsSitAtTheirOffsets) {
    WeaponRecord w{};
    SetRecordText(w.designation, "Titan-90");
    SetRecordText(w.type, "Semi-auto");
    SetRecordText(w.stalk, "Medium");
    SetRecordText(w.barrel, "Long");
    w.hopper = 100;
    SetRecordText(w.action, "Blow-forward");
    SetRecordText(w.accuracy, "Good");
    SetRecordText(w.speed, "Very fast");
    SetRecordText(w.distance, "Short");
    w.gunModel = 1;
    w.weaponId = 4;
    w.unused[1] = 0x5A;
    w.timesUsed = 9;
    w.scoredAgainst = 8;
    w.scoredFor = 6;
    std::string b = Image(w);
    ASSERT_EQ(b.size(), 268u);
    EXPECT_EQ(b.substr(0, 8), "Titan-90");
    EXPECT_EQ(b.substr(31, 9), "Semi-auto");
    EXPECT_EQ(b.substr(62, 6), "Medium");
    EXPECT_EQ(b.substr(93, 4), "Long");
    EXPECT_EQ(ReadLe32(b, 124), 100u);
    EXPECT_EQ(b.substr(128, 12), "Blow-forward");
    EXPECT_EQ(b.substr(159, 4), "Good");
    EXPECT_EQ(b.substr(190, 9), "Very fast");
    EXPECT_EQ(b.substr(221, 5), "Short");
    // The third byte is the gap byte left at zero, so the expected string needs its length given
    // or it would end after two bytes.
    EXPECT_EQ(b.substr(252, 4), std::string("\x01\x04\x00\x5A", 4));
    EXPECT_EQ(ReadLe32(b, 256), 9u);
    EXPECT_EQ(ReadLe32(b, 260), 8u);
    EXPECT_EQ(ReadLe32(b, 264), 6u);

    ArenaRecord a{};
    SetRecordText(a.name, "Ghettoville");
    SetRecordText(a.size, "1.7 Sqkm");
    SetRecordText(a.description, "desc");
    SetRecordText(a.tips, "tips");
    a.model = 4;
    a.arenaId = 3;
    a.games = 1;
    a.scoredAgainst = 2;
    a.scoredFor = 3;
    b = Image(a);
    ASSERT_EQ(b.size(), 1484u);
    EXPECT_EQ(b.substr(0, 11), "Ghettoville");
    EXPECT_EQ(b.substr(31, 8), "1.7 Sqkm");
    EXPECT_EQ(b.substr(46, 4), "desc");
    EXPECT_EQ(b.substr(446, 4), "tips");
    EXPECT_EQ(b.substr(1470, 2), "\x04\x03");
    EXPECT_EQ(ReadLe32(b, 1472), 1u);
    EXPECT_EQ(ReadLe32(b, 1476), 2u);
    EXPECT_EQ(ReadLe32(b, 1480), 3u);
}

// Any image whose texts are terminated decodes and encodes back to the same bytes, the
// bytes after the terminators and in the unused gaps included.
template <typename Record> void ExpectRoundTrip(const TextFields& texts) {
    // The fixed seed gives the same images on every run, so a trial number in a failure can be
    // reproduced.
    std::mt19937 random(7);
    for (int trial = 0; trial < 20; ++trial) {
        std::string bytes(RecordSize<Record>::value, '\0');
        for (char& c : bytes) c = char(random());
        // Puts a zero somewhere from the field's first byte to its last. Without one, decoding
        // would end the text in the last byte and the image would not come back unchanged. The
        // random fill may hold an earlier zero, which does no harm.
        for (auto [offset, width] : texts) bytes[offset + random() % width] = 0;
        Record record;
        DecodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()), &record);
        EXPECT_EQ(Image(record), bytes) << trial;
    }
}

TEST(RecordImage, TerminatedImagesRoundTripByteForByte) {
    ExpectRoundTrip<PlayerRecord>(PLAYER_TEXTS);
    ExpectRoundTrip<WeaponRecord>(WEAPON_TEXTS);
    ExpectRoundTrip<ArenaRecord>(ARENA_TEXTS);
}

TEST(RecordText, FieldWithoutTerminatorIsReadWithinItsWidth) {
    // A whole player image with no zero byte in it, so no text has a terminator of its own.
    std::string bytes(380, 'x');
    PlayerRecord r;
    DecodeRecord(reinterpret_cast<const uint8_t*>(bytes.data()), &r);
    // A reader that takes the field as a C string stops inside it.
    EXPECT_EQ(std::strlen(r.nickname), 30u);
    // The description spans bytes 234 to 360, 127 in all: 126 characters remain and the last
    // becomes the terminator.
    EXPECT_EQ(std::strlen(r.description), 126u);
    EXPECT_EQ(RecordText(r.fullName), std::string(40, 'x'));

    // Filled to the last byte, so the length can come only from the array's width.
    char raw[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    EXPECT_EQ(RecordText(raw), "abcdefgh");
    raw[3] = 0;
    EXPECT_EQ(RecordText(raw), "abc");
}

TEST(RecordText, CopyIsCutToTheFieldAndKeepsWhatFollowsTheTerminator) {
    // Both members are char arrays, so the guard follows the field directly and a write past the
    // eighth byte lands in it.
    struct Guarded {
        char field[8];
        char guard[4];
    } g;
    std::memset(&g, '#', sizeof g);
    struct Case {
        const char* text;
        const char* stored;
        // Index of the first byte after the terminator: "abc" uses 0 to 3, so 4. A value of 8
        // means the text and its terminator fill the field.
        size_t untouchedFrom;
    } cases[] = {
        {"abc", "abc", 4}, {"exactly", "exactly", 8}, {"one too long", "one too", 8}, {"", "", 1}, {nullptr, "", 1},
    };
    for (const Case& c : cases) {
        // Refilled for each case, or bytes left by the previous text would hide a write past the
        // terminator. The guard is not refilled, so damage to it stays visible.
        std::memset(g.field, '#', sizeof g.field);
        SetRecordText(g.field, c.text);
        EXPECT_STREQ(g.field, c.stored);
        for (size_t i = c.untouchedFrom; i < sizeof g.field; ++i) EXPECT_EQ(g.field[i], '#') << c.stored << i;
        EXPECT_EQ(std::string(g.guard, 4), "####");
    }
}

}  // namespace
