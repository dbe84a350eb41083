// Loading, growing, sorting and saving the record stores.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/full_disk.h"
#include "common/temp_dir.h"
#include "frontend/record_store.h"
#include "platform/scan_code.h"
#include "record_helpers.h"

namespace {

namespace fs = std::filesystem;

PlayerRecord Player(const char* nickname, int32_t games, int32_t against, int32_t scored) {
    PlayerRecord r{};
    SetRecordText(r.nickname, nickname);
    r.games = games;
    r.scoredAgainst = against;
    r.scoredFor = scored;
    return r;
}

std::string Nicknames(const PlayerStore& store) {
    std::string names;
    for (int32_t i = 0; i < store.Count(); ++i) names += std::string(RecordText(store.Get(i)->nickname)) + " ";
    return names;
}

class RecordStoreTest : public ::testing::Test {
protected:
    std::string Path(const char* name) { return dir.File(name); }
    TempDir dir;
};

TEST_F(RecordStoreTest, MissingOrTinyFileGivesAnEmptyListAndIsLeftAlone) {
    struct Case {
        const char* name;
        const char* contents;  // null: no file
        size_t length;
    } cases[] = {{"none.rec", nullptr, 0}, {"zero.rec", "", 0}, {"three.rec", "\x05\x00\x00", 3}};
    for (const Case& c : cases) {
        std::string path = Path(c.name);
        if (c.contents) WriteWholeFile(path, std::string(c.contents, c.length));
        {
            PlayerStore store(path.c_str());
            EXPECT_EQ(store.Count(), 0) << c.name;
            EXPECT_EQ(store.Get(0), nullptr);
            EXPECT_EQ(store.Get(-1), nullptr);
            EXPECT_EQ(store.FileName(), path) << "the name is kept so a seeded list is written";
        }
        EXPECT_EQ(fs::exists(path), c.contents != nullptr) << c.name;
        if (c.contents) {
            EXPECT_EQ(ReadWholeFile(path), std::string(c.contents, c.length)) << c.name;
        }
    }
}

TEST_F(RecordStoreTest, KeyboardFileIsRewrittenIdentically) {
    std::string path = Path("keyboard.rec");
    std::string bindings = "\x4B\x4D\x11\x1F\x13\x12\x2C\x39\x1E\x20\x18\x26\x2E\x2A";
    std::string file = RecordFile(14, {}, bindings);
    WriteWholeFile(path, file);
    {
        KeyboardStore keys(path.c_str());
        ASSERT_EQ(keys.Count(), 14);
        EXPECT_EQ(keys.Get(0), SCAN_LEFT);
        EXPECT_EQ(keys.Get(13), SCAN_LEFT_SHIFT);
        EXPECT_EQ(keys.Get(14), 0);
        EXPECT_EQ(keys.Get(-1), 0);
        fs::remove(path);  // the store writes the whole file again at exit
    }
    EXPECT_EQ(ReadWholeFile(path), file);
}

TEST_F(RecordStoreTest, PlayerFileRoundTripsByteForByte) {
    std::string path = Path("player.rec");
    std::vector<std::string> images;
    for (int i = 0; i < 3; ++i) {
        std::string image(380, char(0xC0 + i));  // every byte significant to the round trip
        for (const auto& text : PLAYER_TEXTS) image[text.first + size_t(i)] = 0;
        images.push_back(image);
    }
    std::string file = RecordFile(3, images);
    WriteWholeFile(path, file);
    { PlayerStore store(path.c_str()); }
    EXPECT_EQ(ReadWholeFile(path), file);
}

TEST_F(RecordStoreTest, TheStatedCountIsLoadedAsFarAsTheFileAndTheStoreReach) {
    std::string one = Image(Player("one", 1, 0, 0));
    std::string two = Image(Player("two", 2, 0, 0));
    std::string three = Image(Player("three", 3, 0, 0));
    struct Case {
        uint32_t stated;
        std::vector<std::string> records;
        std::string tail;
        int32_t loaded;
    } cases[] = {
        {3, {one, two}, "", 2},       // count too high: the file was cut
        {0xFFFFFFFFu, {one}, "", 1},  // more than a store holds: what the file has of it
        {PlayerStore::MAX_RECORDS + 1u, {one, two}, "", 2},
        {0x7FFFFFFFu, {}, "", 0},                   // a count and no records
        {1, {one, two, three}, "", 1},              // count too low: the rest is not the list's
        {2, {one, two}, std::string(100, 'z'), 2},  // part of a record at the end is ignored
        {0, {one}, "", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = Path(("case" + std::to_string(n++) + ".rec").c_str());
        const std::string file = RecordFile(c.stated, c.records, c.tail);
        WriteWholeFile(path, file);
        {
            PlayerStore store(path.c_str());
            ASSERT_EQ(store.Count(), c.loaded) << c.stated;
            for (int32_t i = 0; i < c.loaded; ++i) EXPECT_EQ(Image(*store.Get(i)), c.records[size_t(i)]);
        }
        std::string saved = ReadWholeFile(path);
        if (c.loaded == 0) {
            EXPECT_EQ(saved, file) << "an empty store leaves the file as it was";
            continue;
        }
        EXPECT_EQ(saved, RecordFile(uint32_t(c.loaded),
                                    std::vector<std::string>(c.records.begin(), c.records.begin() + c.loaded)))
            << "rewritten with a true count";
    }
}

// Files far longer than their records, made sparse as a full disk would never let them be
// written: only the stated records are read, and what is written back is the list.
TEST_F(RecordStoreTest, AHugeFileLoadsOnlyItsStatedRecordsAndIsWrittenBackAtTheirSize) {
    const off_t huge = off_t(1536) << 20;
    auto sparse = [&](const char* name, const std::string& head) {
        std::string path = Path(name);
        WriteWholeFile(path, head);
        fs::resize_file(path, uintmax_t(huge));
        return path;
    };
    std::string keys(14, char(SCAN_Q));
    std::string keyboardPath = sparse("keyboard.rec", RecordFile(14, {keys}));
    {
        KeyboardStore store(keyboardPath.c_str());
        EXPECT_EQ(store.Count(), 14);
        EXPECT_EQ(store.Get(13), SCAN_Q);
    }
    EXPECT_EQ(ReadWholeFile(keyboardPath), RecordFile(14, {keys}));

    // All zeros: a count of none, so nothing to load and the file stays for seeding to replace.
    std::string playerPath = sparse("player.rec", "");
    {
        PlayerStore store(playerPath.c_str());
        EXPECT_EQ(store.Count(), 0);
    }
    EXPECT_EQ(fs::file_size(playerPath), uintmax_t(huge));
    {
        PlayerStore store(playerPath.c_str());
        store.Set(0, Player("seeded", 0, 0, 0));
    }
    EXPECT_EQ(fs::file_size(playerPath), 4u + 380u);
}

// No store grows past what it holds, so none writes more than that back.
TEST_F(RecordStoreTest, NoStoreGrowsPastWhatItHolds) {
    KeyboardStore keys(Path("keyboard.rec").c_str());
    keys.Set(KeyboardStore::MAX_RECORDS, SCAN_Q);
    EXPECT_EQ(keys.Count(), 0);
    keys.Set(KeyboardStore::MAX_RECORDS - 1, SCAN_Q);
    EXPECT_EQ(keys.Count(), 14);
    PlayerStore players(Path("player.rec").c_str());
    players.Set(PlayerStore::MAX_RECORDS, Player("far", 0, 0, 0));
    players.Set(INT32_MAX, Player("far", 0, 0, 0));
    EXPECT_EQ(players.Count(), 0);
    WeaponStore weapons(Path("weapon.rec").c_str());
    weapons.Set(WeaponStore::MAX_RECORDS, WeaponRecord{});
    EXPECT_EQ(weapons.Count(), 0);
}

TEST_F(RecordStoreTest, SetGrowsWithZeroFilledRecords) {
    std::string path = Path("weapon.rec");
    WeaponStore store(path.c_str());
    WeaponRecord w{};
    SetRecordText(w.designation, "Rogue-125");
    w.weaponId = 3;
    store.Set(0, w);
    ASSERT_EQ(store.Count(), 1);
    store.Set(store.Count() + 2, w);
    ASSERT_EQ(store.Count(), 4);
    std::string zeros(268, '\0');
    EXPECT_EQ(Image(*store.Get(1)), zeros);
    EXPECT_EQ(Image(*store.Get(2)), zeros);
    EXPECT_EQ(Image(*store.Get(3)), Image(w));
    store.Set(-1, w);
    EXPECT_EQ(store.Count(), 4);
    store.Get(1)->timesUsed = 5;  // the match raises counters through the pointer
    EXPECT_EQ(store.Get(1)->timesUsed, 5);
}

TEST_F(RecordStoreTest, SaveReplacesTheFileInsteadOfOverwritingIt) {
    std::string path = Path("player.rec");
    std::string before = RecordFile(1, {Image(Player("before", 0, 0, 0))});
    WriteWholeFile(path, before);
    fs::create_hard_link(path, Path("reader.rec"));  // stands for a reader holding the old file
    {
        PlayerStore store(path.c_str());
        store.Set(1, Player("after", 0, 0, 0));
    }
    EXPECT_EQ(ReadWholeFile(path).size(), 4u + 2 * 380);
    EXPECT_EQ(ReadWholeFile(Path("reader.rec")), before);
    EXPECT_EQ(NewFilesBeside(path), std::vector<std::string>{});
}

TEST_F(RecordStoreTest, FailedSaveKeepsThePreviousRecords) {
    std::string path = Path("player.rec");
    std::vector<std::string> old;
    for (int i = 0; i < 3; ++i) old.push_back(Image(Player("old", i, 0, 0)));
    std::string before = RecordFile(3, old);
    WriteWholeFile(path, before);
    // The disk fills up halfway through the new file.
    auto store = std::make_unique<PlayerStore>(path.c_str());
    for (int i = 0; i < 60; ++i) store->Set(store->Count(), Player("new", i, 0, 0));
    {
        FullDisk full(8192);
        store->Save();
    }
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(NewFilesBeside(path), std::vector<std::string>{});

    // The save at exit on a disk with no room at all changes nothing either.
    {
        FullDisk full(0);
        store.reset();
    }
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(NewFilesBeside(path), std::vector<std::string>{});
}

TEST_F(RecordStoreTest, SortIsStableAndDescending) {
    PlayerStore store(Path("sorted.rec").c_str());
    // Scores 3.0, 5.0, 3.0, 1.0, from the games alone.
    store.Set(0, Player("A", 30, 0, 0));
    store.Set(1, Player("B", 50, 0, 0));
    store.Set(2, Player("C", 30, 0, 0));
    store.Set(3, Player("D", 10, 0, 0));
    EXPECT_FLOAT_EQ(PlayerStore::Score(*store.Get(1)), 5.0f);
    store.SortByScore();
    EXPECT_EQ(Nicknames(store), "B A C D ");

    // Many equal scores: an unstable sort would reorder them.
    PlayerStore many(Path("many.rec").c_str());
    std::vector<std::pair<int, int>> expected;  // score class, original place
    for (int i = 0; i < 100; ++i) {
        int games = (i * 7) % 5 * 10;
        many.Set(i, Player(std::to_string(i).c_str(), games, 0, 0));
        expected.push_back({games, i});
    }
    std::stable_sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.first > b.first; });
    many.SortByScore();
    std::string want;
    for (auto [games, place] : expected) want += std::to_string(place) + " ";
    EXPECT_EQ(Nicknames(many), want);

    // The weights: 1.1 per point scored, -0.9 per point against, 0.1 per game.
    EXPECT_NEAR(PlayerStore::Score(Player("x", 3, 5, 10)), 11.0 - 4.5 + 0.3, 1e-5);
}

TEST_F(RecordStoreTest, SortEndsWhateverTheCounters) {
    PlayerStore store(Path("extreme.rec").c_str());
    store.Set(0, Player("low", 0, INT_MAX, 0));  // far below any level a walk would reach
    store.Set(1, Player("high", INT_MAX, 0, INT_MAX));
    store.Set(2, Player("mid", 0, 0, 0));
    store.Set(3, Player("neg", INT_MIN, INT_MIN, INT_MIN));
    store.Set(4, Player("low2", 0, INT_MAX, 0));
    store.SortByScore();
    EXPECT_EQ(Nicknames(store), "high mid neg low low2 ");
}

TEST_F(RecordStoreTest, WeaponsSortByIdOrByScore) {
    WeaponStore store(Path("weapons.rec").c_str());
    int ids[] = {5, 2, 7, 0, 3, 6, 1, 4};
    for (int i = 0; i < 8; ++i) {
        WeaponRecord w{};
        w.weaponId = uint8_t(ids[i]);
        w.scoredFor = ids[i] * 3 % 8;  // scores unrelated to the ids
        store.Set(i, w);
    }
    store.Sort(1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(store.Get(i)->weaponId, i);
    EXPECT_EQ(WeaponStore::IdKey(*store.Get(2)), 13.0f);
    store.Sort(0);
    for (int i = 1; i < 8; ++i) EXPECT_GE(WeaponStore::Score(*store.Get(i - 1)), WeaponStore::Score(*store.Get(i)));
}

TEST_F(RecordStoreTest, ArenasSortByScoreKeepingTheirOrderWhenEqual) {
    ArenaStore store(Path("arenas.rec").c_str());
    for (int i = 0; i < 5; ++i) {
        ArenaRecord a{};
        a.arenaId = uint8_t(i);
        a.scoredFor = i == 3 ? 1 : 0;
        store.Set(i, a);
    }
    store.SortByScore();
    int expected[] = {3, 0, 1, 2, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(store.Get(i)->arenaId, expected[i]);
}

TEST(GlobalStores, EachStoreHasItsFile) {
    EXPECT_EQ(GetPlayerStore().FileName(), "player.rec");
    EXPECT_EQ(GetWeaponStore().FileName(), "weapon.rec");
    EXPECT_EQ(GetArenaStore().FileName(), "arena.rec");
    EXPECT_EQ(GetKeyboardStore().FileName(), "keyboard.rec");
}

// The way out saves as soon as it starts and the destructor saves again at exit: the second
// finds the file as the first wrote it and leaves it alone; a change since is written, and a
// failed save is tried again.
TEST_F(RecordStoreTest, SaveIfChangedWritesOnlyWhatDiffersFromTheLastSave) {
    const std::string path = Path("player.rec");
    auto inode = [&] {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? uint64_t(info.st_ino) : 0;
    };
    auto store = std::make_unique<PlayerStore>(path.c_str());
    store->Set(0, Player("first", 1, 0, 0));
    store->SaveIfChanged();
    const std::string first = ReadWholeFile(path);
    ASSERT_EQ(first, RecordFile(1, {Image(Player("first", 1, 0, 0))}));
    const uint64_t written = inode();
    store->SaveIfChanged();
    EXPECT_EQ(inode(), written) << "an unchanged list is not written again";
    store->Save();
    EXPECT_NE(inode(), written) << "Save always writes";

    // The disk is full: the next write fails.
    store->Set(1, Player("second", 2, 0, 0));
    {
        FullDisk full(0);
        store->SaveIfChanged();
    }
    EXPECT_EQ(ReadWholeFile(path), first);
    store.reset();  // at exit: what the failed save could not write
    EXPECT_EQ(ReadWholeFile(path), RecordFile(2, {Image(Player("first", 1, 0, 0)), Image(Player("second", 2, 0, 0))}));
}

}  // namespace
