// Writes the seed corpus of fuzz_record_file: record files of each kind made with the
// program's own encoders, plus damaged counts and short files.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/builtin_tables.h"
#include "frontend/records.h"
#include "frontend/settings_file.h"
#include "tests/frontend/record_helpers.h"

namespace {

// Records hold zero bytes, so the length is taken from the string and the file is opened as
// binary.
void Put(const std::filesystem::path& dir, const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::filesystem::path dir(argv[1]);
    std::filesystem::create_directories(dir);

    // The braces initialise the whole record, so fields not set below do not carry stray memory
    // into the seed.
    PlayerRecord p{};
    SetRecordText(p.nickname, roster_table[0].nickname);
    SetRecordText(p.description, roster_table[0].description);
    p.scoredFor = 3;
    // The count is passed apart from the record images, which lets the seeds below name a count
    // that does not match what follows.
    std::string players = RecordFile(2, {Image(p), Image(p)});
    Put(dir, "player2.rec", players);
    // The largest 32-bit count with a single record behind it.
    Put(dir, "player-count-high.rec", RecordFile(0xFFFFFFFFu, {Image(p)}));
    Put(dir, "player-cut.rec", players.substr(0, 300));

    WeaponRecord w{};
    SetRecordText(w.designation, weapon_table[3].designation);
    w.weaponId = 3;
    Put(dir, "weapon.rec", RecordFile(1, {Image(w)}));

    ArenaRecord a{};
    SetRecordText(a.tips, arena_table[1].tips);
    Put(dir, "arena.rec", RecordFile(1, {Image(a)}));

    std::string keys;
    for (uint8_t code : default_keys) keys += char(code);
    // There are no record images here: the key codes go in as raw bytes through the third
    // argument, under a count of 14.
    Put(dir, "keyboard.rec", RecordFile(14, {}, keys));
    Put(dir, "tiny.rec", "\x01\x00");
    // Filled with 'x' throughout, so no text field in the record finds a terminating zero.
    Put(dir, "unterminated.rec", RecordFile(1, {std::string(1484, 'x')}));

    uint8_t settings[SAVED_SETTINGS_SIZE];
    EncodeSettings(SavedSettings{}, settings);
    Put(dir, "states.rec", std::string(reinterpret_cast<char*>(settings), sizeof settings));
    return 0;
}
