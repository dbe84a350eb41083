// The fixed records of the four record files: players, weapons, arenas and key bindings.
// In memory each record is a plain struct; on disk it is the byte image written and read
// field by field by EncodeRecord and DecodeRecord, little-endian, so the files never depend
// on how the compiler lays a struct out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr size_t PLAYER_RECORD_SIZE = 380;
constexpr size_t WEAPON_RECORD_SIZE = 268;
constexpr size_t ARENA_RECORD_SIZE = 1484;
constexpr size_t KEY_BINDING_SIZE = 1;

struct PlayerRecord {
    char nickname[31];
    char fullName[41];
    int32_t age;
    char height[16];
    int32_t weight;
    char style[15];
    char motto[63];
    char shooting[15];  // rating words: "Poor", "Average", "Good"
    char tactics[15];
    char attitude[15];
    char fitness[15];
    char description[127];
    uint8_t rosterGroup;
    uint8_t male;
    uint8_t model;      // 0..3: male1, male2, female1, female2
    uint8_t human;      // 1 for a player made on the create-player screen
    uint8_t unused[3];  // kept as read, so a file is rewritten byte for byte
    int32_t games;
    int32_t scoredAgainst;
    int32_t scoredFor;
};
static_assert(sizeof(PlayerRecord) == PLAYER_RECORD_SIZE);
static_assert(offsetof(PlayerRecord, rosterGroup) == 361 && offsetof(PlayerRecord, games) == 368);

struct WeaponRecord {
    char designation[31];
    char type[31];
    char stalk[31];
    char barrel[31];
    int32_t hopper;  // pellets; a match's ammunition
    char action[31];
    char accuracy[31];
    char speed[31];
    char distance[31];
    uint8_t gunModel;  // 0..2: gunp, guna, gunb
    uint8_t weaponId;  // 0..7, also the weapon's voice group
    uint8_t unused[2];
    int32_t timesUsed;
    int32_t scoredAgainst;
    int32_t scoredFor;
};
static_assert(sizeof(WeaponRecord) == WEAPON_RECORD_SIZE);
static_assert(offsetof(WeaponRecord, hopper) == 124 && offsetof(WeaponRecord, timesUsed) == 256);

struct ArenaRecord {
    char name[31];
    char size[15];
    char description[400];
    char tips[1024];
    uint8_t model;    // 0..4: bunker, gloomy, irish, hilltop, ghetto
    uint8_t arenaId;  // the arena's voice group
    int32_t games;
    int32_t scoredAgainst;
    int32_t scoredFor;
};
static_assert(sizeof(ArenaRecord) == ARENA_RECORD_SIZE);
static_assert(offsetof(ArenaRecord, model) == 1470 && offsetof(ArenaRecord, games) == 1472);

// The scan code bound to the action that is the binding's index in "keyboard.rec".
struct KeyBinding {
    uint8_t scanCode;
};
static_assert(sizeof(KeyBinding) == KEY_BINDING_SIZE);

enum KeyAction : int32_t {
    BIND_TURN_LEFT = 0,
    BIND_TURN_RIGHT = 1,
    BIND_FORWARD = 2,
    BIND_BACKWARD = 3,
    BIND_RELOAD_HOPPER = 4,
    BIND_RELOAD_CO2 = 5,
    BIND_STRAFE = 6,
    BIND_SHOOT = 7,
    BIND_STRAFE_LEFT = 8,
    BIND_STRAFE_RIGHT = 9,
    BIND_LOOK_UP = 10,
    BIND_LOOK_DOWN = 11,
    BIND_CRAWL = 12,
    BIND_RUN = 13,
};
constexpr int32_t KEY_ACTION_COUNT = 14;

// Byte images. Decoding ends every text field within its width: a field without a
// terminator (never written by this program) loses its last character rather than letting
// a reader run past it.
void EncodeRecord(const PlayerRecord& record, uint8_t* out);
void EncodeRecord(const WeaponRecord& record, uint8_t* out);
void EncodeRecord(const ArenaRecord& record, uint8_t* out);
void EncodeRecord(const KeyBinding& record, uint8_t* out);
void DecodeRecord(const uint8_t* in, PlayerRecord* record);
void DecodeRecord(const uint8_t* in, WeaponRecord* record);
void DecodeRecord(const uint8_t* in, ArenaRecord* record);
void DecodeRecord(const uint8_t* in, KeyBinding* record);
// Every byte as it is, unterminated texts included (for building records from a pattern).
void DecodeRecordBytes(const uint8_t* in, PlayerRecord* record);
void DecodeRecordBytes(const uint8_t* in, WeaponRecord* record);
void DecodeRecordBytes(const uint8_t* in, ArenaRecord* record);

template <typename Record> struct RecordSize;
template <> struct RecordSize<PlayerRecord> { static constexpr size_t value = PLAYER_RECORD_SIZE; };
template <> struct RecordSize<WeaponRecord> { static constexpr size_t value = WEAPON_RECORD_SIZE; };
template <> struct RecordSize<ArenaRecord> { static constexpr size_t value = ARENA_RECORD_SIZE; };
template <> struct RecordSize<KeyBinding> { static constexpr size_t value = KEY_BINDING_SIZE; };

// Copies a text into a record field as a NUL-terminated string, cut to the field's width;
// the bytes after the terminator are left as they were.
void CopyRecordText(char* field, size_t width, const char* text);
template <size_t N> void SetRecordText(char (&field)[N], const char* text) { CopyRecordText(field, N, text); }

// A text field read within its width.
std::string_view RecordTextView(const char* field, size_t width);
template <size_t N> std::string_view RecordText(const char (&field)[N]) { return RecordTextView(field, N); }
