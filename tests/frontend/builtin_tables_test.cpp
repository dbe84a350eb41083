// The shapes and counts the built-in content has to keep.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "frontend/builtin_tables.h"

namespace {

// Every built-in text reaches its record whole: shorter than the record's field.
template <size_t N> void ExpectFits(const char* text, const char (&)[N], const char* what, int row) {
    // N is deduced from the record's array, so a changed field size is picked up by itself. The
    // comparison is strict to leave room for the terminating zero: a field of 16 holds 15
    // characters.
    EXPECT_LT(std::strlen(text), N) << what << " of row " << row << " would be cut";
}

TEST(RosterTable, RowsKeepTheirShape) {
    std::map<std::string, int> styles;
    // Tallies filled row by row and compared after the loop, since the balance of the roster shows
    // only over the whole table.
    std::map<int, int> modelsMen, modelsWomen, groups;
    std::set<std::string> nicknames, fullNames;
    // Used for the sizes of its fields alone; its contents are not read, so it needs no initial
    // value.
    PlayerRecord r;
    for (int row = 0; row < ROSTER_COUNT; ++row) {
        const RosterEntry& e = roster_table[row];
        ExpectFits(e.nickname, r.nickname, "nickname", row);
        ExpectFits(e.fullName, r.fullName, "full name", row);
        ExpectFits(e.height, r.height, "height", row);
        ExpectFits(e.style, r.style, "style", row);
        ExpectFits(e.motto, r.motto, "motto", row);
        ExpectFits(e.description, r.description, "description", row);
        EXPECT_GT(std::strlen(e.nickname), 0u);
        EXPECT_GT(std::strlen(e.motto), 0u);
        EXPECT_GT(std::strlen(e.description), 0u);
        EXPECT_GE(e.age, 16);
        EXPECT_LE(e.age, 43);
        EXPECT_GE(e.weight, 49);
        EXPECT_LE(e.weight, 95);
        float height = 0;
        // The height is stored as text and must begin with a number. The bounds below are
        // exclusive, so 1.4 and 2.1 themselves fail.
        EXPECT_EQ(std::sscanf(e.height, "%f", &height), 1) << row;
        EXPECT_GT(height, 1.4f);
        EXPECT_LT(height, 2.1f);
        for (uint8_t rating : {e.shooting, e.tactics, e.attitude, e.fitness}) EXPECT_LE(rating, RATING_GOOD);
        EXPECT_LE(e.rosterGroup, 2);
        // The order of the rows matters: the first 30 are the men and the rest the women.
        // Inserting a man means moving this boundary here and in the model tally below.
        EXPECT_EQ(e.male, row < 30 ? 1 : 0) << row;
        (row < 30 ? modelsMen : modelsWomen)[e.model]++;
        ++styles[e.style];
        ++groups[e.rosterGroup];
        nicknames.insert(e.nickname);
        fullNames.insert(e.fullName);
    }
    // Models 0 and 1 belong to the men, 16 + 14 = 30 rows, and models 2 and 3 to the women, 8 + 12
    // = 20. A model used by the wrong sex would appear as an extra key.
    EXPECT_EQ(modelsMen, (std::map<int, int>{{0, 16}, {1, 14}}));
    EXPECT_EQ(modelsWomen, (std::map<int, int>{{2, 8}, {3, 12}}));
    EXPECT_EQ(styles, (std::map<std::string, int>{
                          {"Offensive", 16}, {"Team player", 14}, {"Defensive", 11}, {"Individualist", 9}}));
    // The integer division gives 16, so 15 to 17 rows per group pass. A group left empty would
    // still be noticed, because the other two would have to share 50 rows.
    for (auto [group, count] : groups) EXPECT_NEAR(count, 50 / 3, 1) << group;
    // A set drops duplicates, so a size of 50 means that no two rows share a nickname; the next
    // line does the same for full names.
    EXPECT_EQ(nicknames.size(), 50u);
    EXPECT_EQ(fullNames.size(), 50u);
}

TEST(WeaponTable, HoldsTheEightWeaponsInIdOrder) {
    WeaponRecord r;
    int hoppers[] = {75, 100, 110, 125, 100, 90, 125, 110};
    for (int row = 0; row < WEAPON_COUNT; ++row) {
        const WeaponEntry& e = weapon_table[row];
        // Each id equals its row, so the table can be indexed by weapon id. A new weapon can't be
        // put in the middle without renumbering.
        EXPECT_EQ(e.weaponId, row);
        EXPECT_EQ(e.hopper, hoppers[row]);
        EXPECT_LE(e.gunModel, 2);
        ExpectFits(e.designation, r.designation, "designation", row);
    }
    EXPECT_STREQ(weapon_table[7].distance, "Very long");
    EXPECT_STREQ(weapon_table[4].action, "Blow-forward");
}

TEST(ArenaTable, DescriptionsAndTipsFitTheRecord) {
    ArenaRecord r;
    const char* names[] = {"Bunker Hill", "Gloomy Woods", "Irish Forest", "Hilltop Village", "Ghettoville"};
    for (int row = 0; row < ARENA_COUNT; ++row) {
        const ArenaEntry& e = arena_table[row];
        EXPECT_STREQ(e.name, names[row]);
        // Both the model and the arena id follow the row, so reordering the arenas means changing
        // the two together.
        EXPECT_EQ(e.model, row);
        EXPECT_EQ(e.arenaId, row);
        ExpectFits(e.description, r.description, "description", row);
        size_t tips = std::strlen(e.tips);
        // The tips are held to a range of lengths, both ends included, not to the size of a record
        // field.
        EXPECT_GE(tips, 521u) << row;
        EXPECT_LE(tips, 870u) << row;
    }
    // Compares the first 48 characters, which is why the expected text stops inside a word.
    EXPECT_EQ(std::string(arena_table[0].description).substr(0, 48),
              "In Bunker Hill, you have to make your way throug");
}

TEST(KeyTables, NamesAndPrompts) {
    struct Name {
        uint8_t code;
        const char* name;
    } names[] = {{0x00, "Key x00"}, {0x01, "Esc"},     {0x02, "1 Key"},      {0x0B, "0 Key"},
                 {0x0C, "Key x0C"}, {0x1C, "Enter"},   {0x2A, "Left Shift"}, {0x39, "Space"},
                 {0x3B, "F1 Key"},  {0x44, "F10 Key"}, {0x4B, "Left Arrow"}, {0x50, "Down Key"},
                 {0x58, "F12 Key"}, {0x5F, "Key x5F"}, {0x60, "Key x60"},    {0xFF, "Key xFF"}};
    for (const Name& n : names) EXPECT_STREQ(KeyName(n.code), n.name) << int(n.code);
    // Codes without a key of their own read "Key x" and the code.
    for (int code = 0; code < KEY_NAME_COUNT; ++code) {
        char generated[16];
        std::snprintf(generated, sizeof generated, "Key x%02X", code);
        // Entries with a name of their own are skipped. A generated name must carry the code of
        // its own position: "Key x0C" stored at 0x0D would fail.
        if (std::strncmp(key_names[code], "Key x", 5) == 0) {
            EXPECT_STREQ(key_names[code], generated);
        }
    }
    // Listed in the order of the action numbers, and compared by name so that a wrong default
    // reads clearly in the failure.
    const char* defaults[] = {"Left Arrow", "Right Arrow", "W Key", "S Key", "R Key", "E Key", "Z Key",
                              "Space",      "A Key",       "D Key", "O Key", "L Key", "C Key", "Left Shift"};
    for (int action = 0; action < KEY_ACTION_COUNT; ++action)
        EXPECT_STREQ(KeyName(default_keys[action]), defaults[action]) << action;

    std::set<int> actions;
    // A repeated action would collapse in the set, so 14 distinct entries show that each action is
    // described.
    for (const BindingDescription& d : binding_descriptions) actions.insert(d.action);
    EXPECT_EQ(actions.size(), 14u);
    EXPECT_STREQ(binding_descriptions[7].prompt, "Key for lookin down");
    EXPECT_EQ(binding_descriptions[7].action, BIND_LOOK_DOWN);
    EXPECT_EQ(binding_descriptions[2].action, BIND_STRAFE_LEFT);
}

TEST(RatingWord, MapsEveryByte) {
    EXPECT_STREQ(RatingWord(RATING_POOR), "Poor");
    EXPECT_STREQ(RatingWord(RATING_AVERAGE), "Average");
    EXPECT_STREQ(RatingWord(RATING_GOOD), "Good");
    // A large byte reads "Average" as well; it is not taken for the best rating.
    EXPECT_STREQ(RatingWord(200), "Average");
}

}  // namespace
