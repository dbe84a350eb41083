// Seeding the stores from the built-in tables, and the reset of the key bindings.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>

#include "common/temp_dir.h"
#include "engine/timer.h"
#include "frontend/builtin_tables.h"
#include "frontend/record_seeding.h"
#include "frontend/record_store.h"
#include "platform/scan_code.h"
#include "record_helpers.h"

namespace {

// Seeds the player, weapon, arena and key stores from the built-in tables and compares the result
// with those tables, down to the filler bytes around the texts. Stores bundles four stores on
// files in a temporary directory, and Seed passes them all to the seeding together. Players end up
// sorted by score, so ByRow finds them again by nickname before they are compared with their
// roster row. Fill gives the filler byte expected at an offset of a record's image for a table
// row. The random counters depend on the global random_seed, which a test sets when it needs a
// repeatable sequence.
uint8_t Fill(size_t i, int row) { return uint8_t((i * 89 + 3 * size_t(row) + 47) % 256); }

struct Stores {
    // The tag goes in front of each file name, so two sets can share one directory without
    // touching each other's files. Stores write their files when destroyed, so the TempDir has to
    // be declared before them and thereby outlive them.
    explicit Stores(const TempDir& dir, const char* tag = "")
        : players(dir.File(std::string(tag) + "player.rec").c_str()),
          weapons(dir.File(std::string(tag) + "weapon.rec").c_str()),
          arenas(dir.File(std::string(tag) + "arena.rec").c_str()),
          keys(dir.File(std::string(tag) + "keyboard.rec").c_str()) {}
    void Seed() { SeedDefaultRecords(players, weapons, arenas, keys); }
    PlayerStore players;
    WeaponStore weapons;
    ArenaStore arenas;
    KeyboardStore keys;
};

// Positions of the built-in players by roster row (the seeded list is sorted by score).
std::map<int, const PlayerRecord*> ByRow(const PlayerStore& store) {
    // The map holds pointers into the store, not copies. A row whose nickname is not found gets no
    // entry, and a repeated nickname still fills only one, so a size of 50 proves that every
    // roster row is present.
    std::map<int, const PlayerRecord*> rows;
    for (int32_t i = 0; i < store.Count(); ++i)
        for (int row = 0; row < ROSTER_COUNT; ++row)
            if (RecordText(store.Get(i)->nickname) == roster_table[row].nickname) rows[row] = store.Get(i);
    return rows;
}

// The bytes after each text's terminator hold the row's fill pattern.
void ExpectFillAfterTexts(const std::string& image, int row, const TextFields& texts) {
    for (auto [offset, width] : texts) {
        // strlen knows nothing of the field's width, so the check below makes sure the terminator
        // was found inside this field and not in a later one.
        size_t length = std::strlen(image.data() + offset);
        ASSERT_LT(length, width);
        // The pattern follows the offset in the whole image, not in the field. A nickname of 4
        // characters at offset 0 with width 31 has its terminator at byte 4, and bytes 5 to 30 are
        // compared.
        for (size_t i = offset + length + 1; i < offset + width; ++i)
            ASSERT_EQ(uint8_t(image[i]), Fill(i, row)) << "row " << row << " byte " << i;
    }
}

TEST(SeedDefaultRecords, EmptyStoresGetTheBuiltInLists) {
    TempDir dir;
    Stores s(dir);
    s.Seed();
    ASSERT_EQ(s.players.Count(), 50);
    ASSERT_EQ(s.weapons.Count(), 8);
    ASSERT_EQ(s.arenas.Count(), 5);
    ASSERT_EQ(s.keys.Count(), 14);

    auto rows = ByRow(s.players);
    ASSERT_EQ(rows.size(), 50u) << "every built-in character once";
    std::string first = Image(*rows[0]);
    // Three literal values check Fill itself: for row 0, 365 * 89 + 47 is 32532, which leaves 20
    // modulo 256. Each following byte is 89 higher, giving 109 and 198.
    EXPECT_EQ(uint8_t(first[365]), 20);
    EXPECT_EQ(uint8_t(first[366]), 109);
    EXPECT_EQ(uint8_t(first[367]), 198);
    for (auto [row, record] : rows) {
        const RosterEntry& e = roster_table[row];
        std::string image = Image(*record);
        ExpectFillAfterTexts(image, row, PLAYER_TEXTS);
        // These three bytes lie past the last text field, which ends at byte 360, and still carry
        // the pattern.
        for (size_t i = 365; i < 368; ++i) EXPECT_EQ(uint8_t(image[i]), Fill(i, row));
        EXPECT_EQ(RecordText(record->fullName), e.fullName);
        EXPECT_EQ(record->age, e.age);
        EXPECT_EQ(RecordText(record->height), e.height);
        EXPECT_EQ(record->weight, e.weight);
        EXPECT_EQ(RecordText(record->style), e.style);
        EXPECT_EQ(RecordText(record->motto), e.motto);
        EXPECT_EQ(RecordText(record->shooting), RatingWord(e.shooting));
        EXPECT_EQ(RecordText(record->fitness), RatingWord(e.fitness));
        EXPECT_EQ(RecordText(record->description), e.description);
        EXPECT_EQ(record->model, e.model);
        EXPECT_EQ(record->male, e.male);
        EXPECT_EQ(record->rosterGroup, e.rosterGroup);
        EXPECT_EQ(record->human, 0);
        // The counters are random, so only their range, 0 to 9, can be checked here.
        for (int32_t counter : {record->games, record->scoredAgainst, record->scoredFor}) {
            EXPECT_GE(counter, 0);
            EXPECT_LT(counter, 10);
        }
    }
    // Descending scores, and characters of equal score in the table's order (the seeding
    // adds them in that order and the sort keeps it).
    auto rowOf = [](const PlayerRecord& r) {
        for (int row = 0; row < ROSTER_COUNT; ++row)
            if (RecordText(r.nickname) == roster_table[row].nickname) return row;
        return -1;
    };
    int ties = 0;
    for (int32_t i = 1; i < 50; ++i) {
        float before = PlayerStore::Score(*s.players.Get(i - 1)), after = PlayerStore::Score(*s.players.Get(i));
        EXPECT_GE(before, after);
        // Equal scores are where an unstable sort would show, so for each such pair the roster
        // rows must still be rising.
        if (before == after) {
            ++ties;
            EXPECT_LT(rowOf(*s.players.Get(i - 1)), rowOf(*s.players.Get(i))) << "places " << i - 1 << " and " << i;
        }
    }
    // Without at least one tie the order check above would never have run and the test would prove
    // nothing about it.
    EXPECT_GT(ties, 0) << "the seeded counters give equal scores";

    for (int32_t i = 0; i < 8; ++i) {
        const WeaponRecord& w = *s.weapons.Get(i);
        EXPECT_EQ(w.weaponId, i) << "weapons are sorted by id";
        const WeaponEntry& e = weapon_table[i];
        EXPECT_EQ(RecordText(w.designation), e.designation);
        EXPECT_EQ(w.hopper, e.hopper);
        EXPECT_EQ(RecordText(w.action), e.action);
        EXPECT_EQ(RecordText(w.distance), e.distance);
        EXPECT_EQ(w.gunModel, e.gunModel);
        std::string image = Image(w);
        ExpectFillAfterTexts(image, i, WEAPON_TEXTS);
        // The last weapon text ends at byte 251, so these two bytes are outside every text and are
        // checked separately.
        EXPECT_EQ(uint8_t(image[254]), Fill(254, i));
        EXPECT_EQ(uint8_t(image[255]), Fill(255, i));
    }
    // A literal name and hopper size pin row 4, where the loop above only compares the store with
    // the table it was seeded from.
    EXPECT_EQ(RecordText(s.weapons.Get(4)->designation), "Titan-90");
    EXPECT_EQ(s.weapons.Get(4)->hopper, 100);

    for (int32_t i = 0; i < 5; ++i) {
        const ArenaRecord& a = *s.arenas.Get(i);
        EXPECT_EQ(a.arenaId, i) << "all arena scores are 0, so the table order stays";
        EXPECT_EQ(RecordText(a.description), arena_table[i].description);
        EXPECT_EQ(RecordText(a.tips), arena_table[i].tips);
        // The bitwise or is 0 only if all three counters are 0.
        EXPECT_EQ(a.games | a.scoredAgainst | a.scoredFor, 0);
        ExpectFillAfterTexts(Image(a), i, ARENA_TEXTS);
    }
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(s.keys.Get(i), default_keys[i]);
    EXPECT_EQ(s.keys.Get(BIND_SHOOT), SCAN_SPACE);
}

TEST(SeedDefaultRecords, CountersComeFromRandomInTheirOrder) {
    TempDir dir;
    Stores s(dir);
    random_seed = 12345;
    s.Seed();
    uint32_t after = random_seed;
    // Setting the same seed again replays the sequence the seeding drew from, so the expected
    // counters can be computed here.
    random_seed = 12345;
    std::map<int, std::array<int32_t, 3>> players, weapons;
    // The order of the draws is part of what is tested: all players by roster row, then all
    // weapons, and within a record the three counters in the order compared below.
    for (int row = 0; row < 50; ++row)
        for (int k = 0; k < 3; ++k) players[row][size_t(k)] = Random() % 10;
    for (int row = 0; row < 8; ++row)
        for (int k = 0; k < 3; ++k) weapons[row][size_t(k)] = Random() % 10;
    // The replay makes 50 * 3 + 8 * 3 = 174 draws, and the generator must stand where the seeding
    // left it.
    EXPECT_EQ(random_seed, after) << "three draws per player and weapon, none for arenas";
    // The sorted list no longer follows the order of the draws, so players are matched by roster
    // row and weapons by their id.
    for (auto [row, r] : ByRow(s.players))
        EXPECT_EQ((std::array<int32_t, 3>{r->games, r->scoredAgainst, r->scoredFor}), players[row]) << row;
    for (int32_t i = 0; i < 8; ++i) {
        const WeaponRecord& w = *s.weapons.Get(i);
        EXPECT_EQ((std::array<int32_t, 3>{w.timesUsed, w.scoredAgainst, w.scoredFor}), weapons[w.weaponId]);
    }
}

TEST(SeedDefaultRecords, SeedingTwiceDiffersOnlyInTheCounters) {
    TempDir dir;
    Stores a(dir, "a-"), b(dir, "b-");
    // Different seeds give the two sets different counters, and so possibly a different player
    // order. That is why the players are compared by row and not by position.
    random_seed = 1;
    a.Seed();
    random_seed = 99;
    b.Seed();
    auto rowsA = ByRow(a.players), rowsB = ByRow(b.players);
    ASSERT_EQ(rowsB.size(), 50u);
    bool countersDiffer = false;
    for (int row = 0; row < 50; ++row) {
        // These are copies, so clearing the counters below leaves the stores as they were.
        PlayerRecord x = *rowsA[row], y = *rowsB[row];
        countersDiffer |= x.games != y.games || x.scoredAgainst != y.scoredAgainst || x.scoredFor != y.scoredFor;
        // With the counters equal, comparing the images covers everything else in the record,
        // filler bytes included.
        x.games = y.games = x.scoredAgainst = y.scoredAgainst = x.scoredFor = y.scoredFor = 0;
        EXPECT_EQ(Image(x), Image(y)) << row;
    }
    EXPECT_TRUE(countersDiffer);
    // Arenas draw no random numbers and keep the table's order, so they can be compared place by
    // place with nothing cleared.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(Image(*a.arenas.Get(i)), Image(*b.arenas.Get(i)));
}

TEST(SeedDefaultRecords, LongEnoughListsAreLeftAlone) {
    TempDir dir;
    Stores s(dir);
    PlayerRecord created{};
    SetRecordText(created.nickname, "Newcomer");
    created.human = 1;
    // The list has the built-in length but none of the built-in characters, so leaving it alone
    // shows that the length decides and not the contents.
    for (int32_t i = 0; i < 50; ++i) s.players.Set(i, created);  // no built-in character at all
    WeaponRecord w{};
    for (int32_t i = 0; i < 8; ++i) s.weapons.Set(i, w);
    for (int32_t i = 0; i < 14; ++i) s.keys.Set(i, SCAN_Q);
    uint32_t seed = random_seed;
    s.Seed();
    // An unchanged seed shows that no counters were drawn for the player and weapon lists that
    // were long enough.
    EXPECT_EQ(random_seed, seed);
    EXPECT_EQ(s.players.Count(), 50);
    for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(Image(*s.players.Get(i)), Image(created));
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(Image(*s.weapons.Get(i)), Image(w));
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(s.keys.Get(i), SCAN_Q);
    EXPECT_EQ(s.arenas.Count(), 5) << "only the short list is seeded";
}

TEST(SeedDefaultRecords, ShortListsAreRebuilt) {
    TempDir dir;
    Stores s(dir);
    PlayerRecord created{};
    SetRecordText(created.nickname, "Newcomer");
    // Setting position 2 of an empty store also creates positions 0 and 1, filled with zeros.
    s.players.Set(2, created);  // three records
    s.keys.Set(4, SCAN_DOWN);   // five bindings, the last one rebound
    s.Seed();
    EXPECT_EQ(s.players.Count(), 50);
    // With 50 records and 50 different roster rows among them, there is no place left for the
    // created player.
    EXPECT_EQ(ByRow(s.players).size(), 50u) << "positions 0..49 are the built-in characters";
    EXPECT_EQ(s.keys.Count(), 14);
    // The binding changed at position 4 is lost as well: a short list gets all its defaults back,
    // not just the missing ones.
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(s.keys.Get(i), default_keys[i]);
}

// The bindings of a "keyboard.rec" of fourteen stay as read, those naming no key of the
// key-down table (0, or past its 7-bit codes) and those past the binding screen's keys too.
// A file stating more bindings than there are actions gives its first fourteen.
TEST(SeedDefaultRecords, BindingsStayAsRead) {
    TempDir dir;
    std::string bindings(14, char(SCAN_Q));
    // The bytes set here lie on both sides of each limit: the last named key and the one after it,
    // the largest scan code and the one after it, and the extremes 0 and 255.
    bindings[0] = 0;
    bindings[3] = char(KEY_NAME_COUNT);
    bindings[5] = char(SCAN_F24);
    bindings[7] = char(0xFF);
    bindings[9] = char(KEY_NAME_COUNT - 1);
    bindings[10] = 1;
    bindings[11] = char(SCAN_CODE_MAX);
    bindings[12] = char(SCAN_CODE_MAX + 1);
    WriteWholeFile(dir.File("keyboard.rec"), RecordFile(14, {bindings}));
    // This file states far more bindings than the 14 a store holds and has further bytes after
    // them, so the limit has to come from the store and not from the file.
    WriteWholeFile(dir.File("bkeyboard.rec"), RecordFile(0x9A3C51E7u, {bindings + "extra bindings"}));
    {
        // The inner scope ends before the files are read again, because the stores write them when
        // they are destroyed.
        Stores s(dir);
        s.Seed();
        Stores stated(dir, "b");
        stated.Seed();
        for (Stores* store : {&s, &stated}) {
            ASSERT_EQ(store->keys.Count(), 14);
            // The cast is needed because char may be signed: 0xFF would otherwise compare as -1
            // and not as 255.
            for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(store->keys.Get(i), uint8_t(bindings[size_t(i)])) << i;
        }
    }
    for (const char* name : {"keyboard.rec", "bkeyboard.rec"}) {
        std::string saved = ReadWholeFile(dir.File(name));
        // Four bytes of count and fourteen bindings of one byte make 18, so the extra bytes of the
        // second file are gone.
        ASSERT_EQ(saved.size(), 18u) << name;
        EXPECT_EQ(uint8_t(saved[0]), 14) << name << ": the first fourteen are written back";
        EXPECT_EQ(saved.substr(4), bindings) << name << ": as they were read";
    }
}

TEST(ResetDefaultKeys, RestoresEveryDefaultAndKeepsTheCount) {
    TempDir dir;
    KeyboardStore keys(dir.File("keyboard.rec").c_str());
    // On an empty store the reset also has to create the bindings; the later one works on a list
    // that is already full.
    ResetDefaultKeys(keys);
    // Every position gets a value from 0x40 to 0x4D, so the second reset has changed bindings to
    // restore.
    for (int32_t i = 0; i < 14; ++i) keys.Set(i, uint8_t(0x40 + i));
    ResetDefaultKeys(keys);
    EXPECT_EQ(keys.Count(), 14);
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(keys.Get(i), default_keys[i]) << i;
}

}  // namespace
