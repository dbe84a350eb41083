/*
 * Fills record lists that are too short from the built-in tables and restores the default key
 * bindings. Each built-in record starts as a byte pattern, gets its fields from a table row and is
 * stored at that row's index; the player, weapon and arena lists are then sorted. The versions
 * without parameters work on the global stores.
 */
#include "frontend/record_seeding.h"

#include <cstring>

#include "engine/timer.h"
#include "frontend/builtin_tables.h"
#include "frontend/record_store.h"
#include "platform/scan_code.h"

namespace {

// Every byte of a fresh record starts from a pattern of its row, which stays behind the
// texts' terminators and in the bytes that carry no field.
template <typename Record> Record PatternRecord(int row) {
    constexpr size_t SIZE = RecordSize<Record>::value;
    uint8_t bytes[SIZE];
    // The cast keeps the low 8 bits: byte 3 of row 2 is 267 + 6 + 47 = 320, stored as 64.
    for (size_t i = 0; i < SIZE; ++i) bytes[i] = uint8_t(i * 89 + 3 * size_t(row) + 47);
    Record record;
    DecodeRecordBytes(bytes, &record);
    return record;
}

int32_t SmallRandomCount() { return Random() % 10; }

PlayerRecord BuiltInPlayer(int row) {
    const RosterEntry& e = roster_table[row];
    // The pattern has to come first, since the fields are written over it.
    PlayerRecord r = PatternRecord<PlayerRecord>(row);
    SetRecordText(r.nickname, e.nickname);
    SetRecordText(r.fullName, e.fullName);
    r.age = e.age;
    SetRecordText(r.height, e.height);
    r.weight = e.weight;
    SetRecordText(r.style, e.style);
    SetRecordText(r.motto, e.motto);
    SetRecordText(r.shooting, RatingWord(e.shooting));
    SetRecordText(r.tactics, RatingWord(e.tactics));
    SetRecordText(r.attitude, RatingWord(e.attitude));
    SetRecordText(r.fitness, RatingWord(e.fitness));
    SetRecordText(r.description, e.description);
    r.rosterGroup = e.rosterGroup;
    r.male = e.male;
    r.model = e.model;
    // Not human, so StepPlayer passes over these records and CountHumanPlayers leaves them out.
    r.human = 0;
    // The three numbers are drawn independently and feed the ranking: 7 games, 3 against and 4 for
    // score 4.4 - 2.7 + 0.7 = 2.4.
    r.games = SmallRandomCount();
    r.scoredAgainst = SmallRandomCount();
    r.scoredFor = SmallRandomCount();
    return r;
}

WeaponRecord BuiltInWeapon(int row) {
    const WeaponEntry& e = weapon_table[row];
    WeaponRecord r = PatternRecord<WeaponRecord>(row);
    SetRecordText(r.designation, e.designation);
    SetRecordText(r.type, e.type);
    SetRecordText(r.stalk, e.stalk);
    SetRecordText(r.barrel, e.barrel);
    r.hopper = e.hopper;
    SetRecordText(r.action, e.action);
    SetRecordText(r.accuracy, e.accuracy);
    SetRecordText(r.speed, e.speed);
    SetRecordText(r.distance, e.distance);
    r.gunModel = e.gunModel;
    r.weaponId = e.weaponId;
    r.timesUsed = SmallRandomCount();
    r.scoredAgainst = SmallRandomCount();
    r.scoredFor = SmallRandomCount();
    return r;
}

ArenaRecord BuiltInArena(int row) {
    const ArenaEntry& e = arena_table[row];
    ArenaRecord r = PatternRecord<ArenaRecord>(row);
    SetRecordText(r.name, e.name);
    SetRecordText(r.size, e.size);
    // The table's field is wider than the record's; the text is cut to the record's.
    SetRecordText(r.description, e.description);
    SetRecordText(r.tips, e.tips);
    r.model = e.model;
    r.arenaId = e.arenaId;
    // With all counters at zero the scores are equal, and the stable sort keeps the table's order.
    r.games = 0;
    r.scoredAgainst = 0;
    r.scoredFor = 0;
    return r;
}

}  // namespace

void SeedDefaultRecords(PlayerStore& players, WeaponStore& weapons, ArenaStore& arenas, KeyboardStore& keys) {
    // A list that is short by even one record has its rows 0 to ROSTER_COUNT - 1 overwritten: of
    // 30 stored players none stays, and 20 more are appended. Sorting waits until all rows are
    // set, because Set goes by index.
    if (players.Count() < ROSTER_COUNT) {
        for (int row = 0; row < ROSTER_COUNT; ++row) players.Set(row, BuiltInPlayer(row));
        players.SortByScore();
    }
    if (weapons.Count() < WEAPON_COUNT) {
        for (int row = 0; row < WEAPON_COUNT; ++row) weapons.Set(row, BuiltInWeapon(row));
        weapons.Sort(1);
    }
    if (arenas.Count() < ARENA_COUNT) {
        for (int row = 0; row < ARENA_COUNT; ++row) arenas.Set(row, BuiltInArena(row));
        arenas.SortByScore();
    }
    // Stored bindings stay as read, whatever key they name: every look-up of a key is bounded.
    if (keys.Count() < KEY_ACTION_COUNT) ResetDefaultKeys(keys);
}

void SeedDefaultRecords() {
    SeedDefaultRecords(GetPlayerStore(), GetWeaponStore(), GetArenaStore(), GetKeyboardStore());
}

// Set overwrites a binding that exists and grows the list by one where it ends, so this works on a
// full list and an empty one.
void ResetDefaultKeys(KeyboardStore& keys) {
    for (int32_t i = 0; i < KEY_ACTION_COUNT; ++i) keys.Set(i, default_keys[i]);
}

void ResetDefaultKeys() { ResetDefaultKeys(GetKeyboardStore()); }
