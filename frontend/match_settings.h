// The eight process-wide settings that the front end writes and the match reads: four
// levels in 0..1 and four selections (positions in the record stores when chosen).
#pragma once
#include <cstdint>

float GetGraphicsDetail();
float GetMouseSensitivity();
float GetSoundVolume();
float GetMusicVolume();
int32_t GetPlayMode();
int32_t GetSelectedPlayer();
int32_t GetSelectedWeapon();
int32_t GetSelectedArena();

// The levels are clamped to 0..1; not-a-number stores 0.
void SetGraphicsDetail(float value);
void SetMouseSensitivity(float value);
void SetSoundVolume(float value);
void SetMusicVolume(float value);
// The selections are stored unchecked.
void SetPlayMode(int32_t value);
void SetSelectedPlayer(int32_t value);
void SetSelectedWeapon(int32_t value);
void SetSelectedArena(int32_t value);
