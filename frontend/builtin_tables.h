// The content the program carries: the fifty built-in characters, the eight weapons, the
// five arenas, the default key bindings, the key names and the prompts of the key-binding
// screen. Missing records are made from these at the start of every run.
#pragma once
#include <cstdint>

#include "frontend/records.h"

enum Rating : uint8_t {
    RATING_POOR = 0,
    RATING_AVERAGE = 1,
    RATING_GOOD = 2,
};

struct RosterEntry {
    char nickname[32];
    char fullName[40];
    int32_t age;
    char height[8];
    int32_t weight;
    char style[16];
    char motto[64];
    uint8_t shooting;  // Rating
    uint8_t tactics;
    uint8_t attitude;
    uint8_t fitness;
    char description[128];
    uint8_t rosterGroup;
    uint8_t male;
    uint8_t model;
    uint8_t spare;
};
static_assert(sizeof(RosterEntry) == 304);

// The first 256 bytes of a weapon record.
struct WeaponEntry {
    char designation[31];
    char type[31];
    char stalk[31];
    char barrel[31];
    int32_t hopper;
    char action[31];
    char accuracy[31];
    char speed[31];
    char distance[31];
    uint8_t gunModel;
    uint8_t weaponId;
    uint8_t unused[2];
};
static_assert(sizeof(WeaponEntry) == 256);

struct ArenaEntry {
    char name[31];
    char size[15];
    char description[1024];
    char tips[1024];
    uint8_t model;
    uint8_t arenaId;
};
static_assert(sizeof(ArenaEntry) == 2096);

struct BindingDescription {
    char prompt[64];
    uint8_t action;  // the KeyAction the prompt sets
};
static_assert(sizeof(BindingDescription) == 65);

constexpr int ROSTER_COUNT = 50;
constexpr int WEAPON_COUNT = 8;
constexpr int ARENA_COUNT = 5;
constexpr int KEY_NAME_COUNT = 96;

extern const RosterEntry roster_table[ROSTER_COUNT];
extern const WeaponEntry weapon_table[WEAPON_COUNT];
extern const ArenaEntry arena_table[ARENA_COUNT];
extern const uint8_t default_keys[KEY_ACTION_COUNT];
// In the order the key-binding screen asks for the keys.
extern const BindingDescription binding_descriptions[KEY_ACTION_COUNT];
// Indexed by scan code 0x00 .. 0x5F.
extern const char key_names[KEY_NAME_COUNT][30];

// The name of any scan code: codes past the table read "Key x" and two hex digits, as the
// table's own codes without a key do.
const char* KeyName(uint8_t scanCode);

// "Poor" for RATING_POOR, "Good" for RATING_GOOD, "Average" for any other value.
const char* RatingWord(uint8_t rating);
