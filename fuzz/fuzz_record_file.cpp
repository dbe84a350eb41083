// Record files and "states.rec" from outside: any bytes load into every store without
// reading past the file, every text field ends within its width, and sorting and seeding
// finish.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/builtin_tables.h"
#include "frontend/record_seeding.h"
#include "frontend/record_store.h"
#include "frontend/settings_file.h"

namespace {

// Under the temporary folder TMPDIR names (the system's one without it).
std::string InputFile(const uint8_t* data, size_t size) {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "tavrinel-fuzz-record-XXXXXX").string();
    if (error) std::abort();
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    int fd = mkstemp(path.data());
    if (fd < 0) std::abort();
    if (size && write(fd, data, size) != ssize_t(size)) std::abort();
    close(fd);
    return path.data();
}

template <size_t N> void CheckText(const char (&field)[N]) {
    if (!std::memchr(field, 0, N)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = InputFile(data, size);
    {
        PlayerStore players(path.c_str());
        WeaponStore weapons(path.c_str());
        ArenaStore arenas(path.c_str());
        KeyboardStore keys(path.c_str());
        for (int32_t i = 0; i < players.Count(); ++i) {
            const PlayerRecord& p = *players.Get(i);
            CheckText(p.nickname);
            CheckText(p.fullName);
            CheckText(p.motto);
            CheckText(p.description);
        }
        for (int32_t i = 0; i < arenas.Count(); ++i) CheckText(arenas.Get(i)->tips);
        players.SortByScore();
        weapons.Sort(0);
        arenas.SortByScore();
        SeedDefaultRecords(players, weapons, arenas, keys);
        for (int32_t i = 0; i < keys.Count(); ++i) (void)KeyName(keys.Get(i));
        // Nothing is written back to the input.
        players.Load("");
        weapons.Load("");
        arenas.Load("");
        keys.Load("");
    }
    std::remove(path.c_str());
    SavedSettings settings;
    DecodeSettings(data, size < SAVED_SETTINGS_SIZE ? size : SAVED_SETTINGS_SIZE, &settings);
    return 0;
}
