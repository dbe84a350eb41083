#include "frontend/settings_file.h"

#include <bit>
#include <cstring>

#include "frontend/game_state.h"
#include "frontend/match_settings.h"
#include "frontend/record_file.h"
#include "frontend/record_store.h"

void EncodeSettings(const SavedSettings& s, uint8_t* out) {
    WriteLE32(out + 0, std::bit_cast<uint32_t>(s.graphicsDetail));
    WriteLE32(out + 4, std::bit_cast<uint32_t>(s.mouseSensitivity));
    WriteLE32(out + 8, std::bit_cast<uint32_t>(s.soundVolume));
    WriteLE32(out + 12, std::bit_cast<uint32_t>(s.musicVolume));
    WriteLE32(out + 16, uint32_t(s.playMode));
    WriteLE32(out + 20, uint32_t(s.selectedPlayer));
    WriteLE32(out + 24, uint32_t(s.selectedWeapon));
    WriteLE32(out + 28, uint32_t(s.selectedArena));
}

void DecodeSettings(const uint8_t* in, size_t size, SavedSettings* s) {
    // A short file fills the fields it covers completely; half a field would be noise.
    float* levels[] = {&s->graphicsDetail, &s->mouseSensitivity, &s->soundVolume, &s->musicVolume};
    int32_t* numbers[] = {&s->playMode, &s->selectedPlayer, &s->selectedWeapon, &s->selectedArena};
    for (size_t i = 0; i < 8 && (i + 1) * 4 <= size; ++i) {
        uint32_t v = ReadLE32(in + i * 4);
        if (i < 4)
            *levels[i] = std::bit_cast<float>(v);
        else
            *numbers[i - 4] = int32_t(v);
    }
}

namespace {

// A play mode is one of the six; a selection is a position in a list no longer than its
// store can hold. A value outside its range (a damaged file's, or one no screen set) reads
// as its default and is written as the default, so it does not outlive the run.
void KeepValidSelections(SavedSettings* s) {
    const SavedSettings defaults;
    auto within = [](int32_t value, int32_t first, int32_t last) { return value >= first && value <= last; };
    if (!within(s->playMode, PLAYMODE_ARCADE, PLAYMODE_MULTIPLAYER)) s->playMode = defaults.playMode;
    if (!within(s->selectedPlayer, 0, PlayerStore::MAX_RECORDS - 1)) s->selectedPlayer = defaults.selectedPlayer;
    if (!within(s->selectedWeapon, 0, WeaponStore::MAX_RECORDS - 1)) s->selectedWeapon = defaults.selectedWeapon;
    if (!within(s->selectedArena, 0, ArenaStore::MAX_RECORDS - 1)) s->selectedArena = defaults.selectedArena;
}

}  // namespace

namespace {

// What the last save of this run that succeeded wrote.
uint8_t written_settings[SAVED_SETTINGS_SIZE];
bool settings_written = false;

void WriteSettings(bool onlyWhenChanged) {
    SavedSettings s;
    s.graphicsDetail = GetGraphicsDetail();
    s.mouseSensitivity = GetMouseSensitivity();
    s.soundVolume = GetSoundVolume();
    s.musicVolume = GetMusicVolume();
    s.playMode = GetPlayMode();
    s.selectedPlayer = GetSelectedPlayer();
    s.selectedWeapon = GetSelectedWeapon();
    s.selectedArena = GetSelectedArena();
    KeepValidSelections(&s);
    uint8_t bytes[SAVED_SETTINGS_SIZE];
    EncodeSettings(s, bytes);
    if (onlyWhenChanged && settings_written && std::memcmp(bytes, written_settings, sizeof bytes) == 0) return;
    settings_written = WriteFileReplacing(SETTINGS_FILE_NAME, bytes, sizeof bytes);
    if (settings_written) std::memcpy(written_settings, bytes, sizeof bytes);
}

}  // namespace

void SaveSettings() { WriteSettings(false); }
void SaveSettingsIfChanged() { WriteSettings(true); }

void LoadSettings() {
    SavedSettings s;
    uint8_t bytes[SAVED_SETTINGS_SIZE];
    size_t got = ReadFilePrefix(SETTINGS_FILE_NAME, bytes, sizeof bytes);
    DecodeSettings(bytes, got, &s);
    KeepValidSelections(&s);
    // The levels are clamped to 0..1 by their setters.
    SetGraphicsDetail(s.graphicsDetail);
    SetMouseSensitivity(s.mouseSensitivity);
    SetSoundVolume(s.soundVolume);
    SetMusicVolume(s.musicVolume);
    SetPlayMode(s.playMode);
    SetSelectedPlayer(s.selectedPlayer);
    // Both are saved, but every run starts from the first weapon and arena.
    SetSelectedWeapon(0);
    SetSelectedArena(0);
}
