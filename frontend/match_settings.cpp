/*
 * Keeps the player's settings in file-local variables that are reached only through the functions
 * below. Levels pass through a clamp on the way in, so readers can use them without a range check,
 * while selections are kept exactly as given.
 */
#include "frontend/match_settings.h"

namespace {

float graphics_detail = 0.5f;
float mouse_sensitivity = 0.5f;
float sound_volume = 1.0f;
float music_volume = 1.0f;
// Mode 0 is PLAYMODE_ARCADE, so that is the mode until the play-now screen sets another.
int32_t play_mode = 0;
int32_t selected_player = 0;
int32_t selected_weapon = 0;
int32_t selected_arena = 0;

// Turns 1.7 into 1 and -0.2 into 0. Not-a-number fails both range comparisons and is caught by
// being unequal to itself.
float ClampLevel(float value) {
    if (value < 0.0f) return 0.0f;
    if (value > 1.0f) return 1.0f;
    if (value != value) return 0.0f;
    return value;
}

}  // namespace

float GetGraphicsDetail() { return graphics_detail; }
float GetMouseSensitivity() { return mouse_sensitivity; }
float GetSoundVolume() { return sound_volume; }
float GetMusicVolume() { return music_volume; }
int32_t GetPlayMode() { return play_mode; }
int32_t GetSelectedPlayer() { return selected_player; }
int32_t GetSelectedWeapon() { return selected_weapon; }
int32_t GetSelectedArena() { return selected_arena; }

void SetGraphicsDetail(float value) { graphics_detail = ClampLevel(value); }
void SetMouseSensitivity(float value) { mouse_sensitivity = ClampLevel(value); }
void SetSoundVolume(float value) { sound_volume = ClampLevel(value); }
void SetMusicVolume(float value) { music_volume = ClampLevel(value); }
void SetPlayMode(int32_t value) { play_mode = value; }
void SetSelectedPlayer(int32_t value) { selected_player = value; }
void SetSelectedWeapon(int32_t value) { selected_weapon = value; }
void SetSelectedArena(int32_t value) { selected_arena = value; }
