// The game's five sound banks: fixed tables of WAV files in groups of up to eight
// variations, loaded when a bank is first asked for. Each play of a group moves on to the
// next variation; a bank may force its own volume on every play.
#pragma once
#include <cstdint>

#include "support/sound.h"

constexpr int32_t SOUND_BANK_GROUPS = 10;
constexpr int32_t SOUND_BANK_VARIATIONS = 8;
constexpr int32_t SOUND_FILE_NAME_SIZE = 64;

// One bank's file table: per group, eight names of 64 bytes (an empty name: no variation).
using SoundFileTable = char[SOUND_BANK_VARIATIONS][SOUND_FILE_NAME_SIZE];

enum MenuSoundGroup : int32_t { MENU_MUSIC = 0, MENU_GUNFIRE = 1 };

enum EffectGroup : int32_t {
    EFFECT_HIT = 0,
    EFFECT_GUN = 1,
    EFFECT_WALK = 2,
    EFFECT_RUN = 3,
    EFFECT_HITOUT = 4,
    EFFECT_AMBIENCE = 5,
    EFFECT_COUNTDOWN = 6,
};

struct SoundGroup {
    Sound** sounds = nullptr;  // SOUND_BANK_VARIATIONS entries, null for an empty variation
    int32_t count = 0;         // index of the last loaded variation + 1
    int32_t current = 0;       // the variation played last
};

class SoundBank {
public:
    SoundBank();
    // The volume every play uses instead of the caller's; negative: the caller's.
    virtual float VolumeOverride();
    virtual ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    bool Play(int32_t group, bool loop, float volume);
    bool PlayVariation(int32_t group, int32_t variation, bool loop, float volume);
    // The next Play plays the variation after a random one.
    void PickRandom(int32_t group);
    bool IsPlaying(int32_t group);
    bool Stop(int32_t group);
    bool StopAll();

    SoundGroup groups[SOUND_BANK_GROUPS];

protected:
    // Makes a Sound for every non-empty name of the first `groupCount` groups.
    void LoadGroups(const SoundFileTable* table, int32_t groupCount);

private:
    bool Start(Sound* sound, bool loop, float volume);
    bool HasSounds(int32_t group) const;
};

class MenuSoundBank : public SoundBank {
public:
    MenuSoundBank();
    float VolumeOverride() override;
};

class GameMusicBank : public SoundBank {
public:
    GameMusicBank();
    float VolumeOverride() override;
};

class ArenaVoiceBank : public SoundBank {
public:
    ArenaVoiceBank();
};

class WeaponVoiceBank : public SoundBank {
public:
    WeaponVoiceBank();
};

class EffectsBank : public SoundBank {
public:
    EffectsBank();
    float VolumeOverride() override;
};

// Each bank is made on first use (null when it cannot be allocated) and lives until its
// Free call; freeing a bank that does not exist does nothing.
MenuSoundBank* GetMenuSounds();
GameMusicBank* GetGameMusic();
WeaponVoiceBank* GetWeaponVoices();
ArenaVoiceBank* GetArenaVoices();
EffectsBank* GetEffectSounds();
void FreeMenuSounds();
void FreeGameMusic();
void FreeWeaponVoices();
void FreeArenaVoices();
void FreeEffectSounds();

// The empty sound the start-up makes first, so that the sound device (and with it the
// application window) exists before anything else runs. Built on the first call, not by the
// order in which the libraries happen to be linked, and destroyed at exit.
Sound& GlobalSound();
