// "states.rec": the four levels of the configuration screen and the last play mode and
// selections, 32 bytes little-endian without a header, in the working folder.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr const char* SETTINGS_FILE_NAME = "states.rec";
constexpr size_t SAVED_SETTINGS_SIZE = 32;

struct SavedSettings {
    float graphicsDetail = 0.5f;
    float mouseSensitivity = 0.5f;
    float soundVolume = 1.0f;
    float musicVolume = 0.5f;
    int32_t playMode = 0;
    int32_t selectedPlayer = 0;
    int32_t selectedWeapon = 0;
    int32_t selectedArena = 0;
};
static_assert(sizeof(SavedSettings) == SAVED_SETTINGS_SIZE);

void EncodeSettings(const SavedSettings& settings, uint8_t* out);
// Decodes the whole fields among the first `size` bytes; the others keep their values.
void DecodeSettings(const uint8_t* in, size_t size, SavedSettings* settings);

// Writes the eight settings, a play mode or selection out of its range as its default; a
// file that cannot be written keeps its previous contents.
void SaveSettings();
// The same, unless the file would get exactly what the last save of this run wrote.
void SaveSettingsIfChanged();
// Reads the file over the defaults and applies it; a play mode or player out of its range
// reads as the default. Weapon and arena always start at 0.
void LoadSettings();
