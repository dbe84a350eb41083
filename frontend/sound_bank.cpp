/*
 * Loads WAV files into banks of numbered groups and plays them. A Get call makes its bank on first
 * use, and the bank's constructor turns a file table into Sound objects through LoadGroups. Play
 * steps a group on to its next variation while PlayVariation takes a given one; both end in Start,
 * which sets looping and picks the volume. The bank pointers are shared by all callers, so a
 * pointer taken from a Get call must not be used after the matching Free call.
 */
#include "frontend/sound_bank.h"

#include <iterator>
#include <new>

#include "engine/timer.h"
#include "frontend/match_settings.h"

Sound& GlobalSound() {
    static Sound global_sound;
    return global_sound;
}

namespace {

// A row is a MenuSoundGroup value. Names a row leaves out are filled with zeros by the language,
// and LoadGroups takes them as empty.
const SoundFileTable MENU_FILES[] = {
    {"sound.dat/music/track02.wav", "sound.dat/music/track13.wav", "sound.dat/music/track01.wav",
     "sound.dat/music/track05.wav", "sound.dat/music/track07.wav", "sound.dat/music/track09.wav",
     "sound.dat/music/track10.wav", "sound.dat/music/track04.wav"},
    {"sound.dat/sound/GUNFIRE.WAV"},
};

const SoundFileTable GAME_MUSIC_FILES[] = {
    {"sound.dat/music/track03.wav", "sound.dat/music/track06.wav", "sound.dat/music/track07.wav",
     "sound.dat/music/track08.wav", "sound.dat/music/track10.wav", "sound.dat/music/track11.wav",
     "sound.dat/music/track12.wav"},
};

const SoundFileTable ARENA_VOICE_FILES[] = {
    {"Voice.dat/arenas/BUNKER.WAV"},  {"Voice.dat/arenas/GLOOMY.WAV"}, {"Voice.dat/arenas/IRISH.WAV"},
    {"Voice.dat/arenas/HILLTOP.WAV"}, {"Voice.dat/arenas/GHETTO.WAV"},
};

const SoundFileTable WEAPON_VOICE_FILES[] = {
    {"Voice.dat/weapons/PATT75.WAV"}, {"Voice.dat/weapons/PATX100.WAV"}, {"Voice.dat/weapons/SAR110.WAV"},
    {"Voice.dat/weapons/SAR125.WAV"}, {"Voice.dat/weapons/SAT90.WAV"},   {"Voice.dat/weapons/SAT100.WAV"},
    {"Voice.dat/weapons/SAG110.WAV"}, {"Voice.dat/weapons/SAG125.WAV"},
};

// Rows follow EffectGroup and the place within a row is the variation number: variation 0 of
// EFFECT_GUN is GUNEMPTY.WAV and variation 1 is GUNFIRE.WAV. Reordering names changes what
// PlayVariation plays.
const SoundFileTable EFFECT_FILES[] = {
    {"sound.dat/sound/HITFACE.WAV", "sound.dat/sound/HITTREE.WAV", "sound.dat/sound/HITSKIN.WAV",
     "sound.dat/sound/HITGRND1.WAV", "sound.dat/sound/HITGRND2.WAV", "sound.dat/sound/HITGRND3.WAV",
     "sound.dat/sound/HITGRND4.WAV"},
    {"sound.dat/sound/GUNEMPTY.WAV", "sound.dat/sound/GUNFIRE.WAV"},
    {"sound.dat/sound/WOODWLK1.WAV", "sound.dat/sound/WOODWLK2.WAV", "sound.dat/sound/WOODWLK3.WAV",
     "sound.dat/sound/WOODWLK4.WAV", "sound.dat/sound/WOODWLK5.WAV", "sound.dat/sound/WOODWLK6.WAV"},
    {"sound.dat/sound/WOODRUN1.WAV", "sound.dat/sound/WOODRUN2.WAV", "sound.dat/sound/WOODRUN3.WAV",
     "sound.dat/sound/WOODRUN4.WAV", "sound.dat/sound/WOODRUN5.WAV", "sound.dat/sound/WOODRUN6.WAV"},
    {"sound.dat/sound/HITOUT1.WAV", "sound.dat/sound/HITOUT2.WAV", "sound.dat/sound/HITOUT3.WAV",
     "sound.dat/sound/HITOUT4.WAV", "sound.dat/sound/HITOUT5.WAV"},
    {"sound.dat/sound/ENV.WAV"},
    {"sound.dat/sound/ONE.WAV", "sound.dat/sound/TWO.WAV", "sound.dat/sound/THREE.WAV"},
};

static_assert(sizeof(SoundFileTable) == SOUND_BANK_VARIATIONS * SOUND_FILE_NAME_SIZE);
// Keeps table and enum in step: EFFECT_COUNTDOWN is 6, so the table needs seven rows.
static_assert(std::size(EFFECT_FILES) == EFFECT_COUNTDOWN + 1);
static_assert(std::size(ARENA_VOICE_FILES) == 5 && std::size(WEAPON_VOICE_FILES) == 8);

MenuSoundBank* menu_sounds = nullptr;
GameMusicBank* game_music = nullptr;
WeaponVoiceBank* weapon_voices = nullptr;
ArenaVoiceBank* arena_voices = nullptr;
EffectsBank* effect_sounds = nullptr;

// The pointer comes by reference so that the new bank is stored in the global itself. After a
// failed allocation it stays null and the next call tries again.
template <typename Bank> Bank* GetBank(Bank*& bank) {
    if (!bank) bank = new (std::nothrow) Bank;
    return bank;
}

template <typename Bank> void FreeBank(Bank*& bank) {
    delete bank;
    // Null makes the next Get call build a new bank instead of returning the deleted one.
    bank = nullptr;
}

}  // namespace

SoundBank::SoundBank() = default;

SoundBank::~SoundBank() {
    // Sounds are stopped while their objects still exist; the loop below deletes them.
    StopAll();
    for (SoundGroup& g : groups) {
        if (!g.sounds) continue;
        // Walks all eight slots whatever `count` says. Slots without a sound are null, and
        // deleting null does nothing.
        for (int32_t i = 0; i < SOUND_BANK_VARIATIONS; ++i) delete g.sounds[i];
        delete[] g.sounds;
        g.sounds = nullptr;
        g.count = 0;
        g.current = 0;
    }
}

float SoundBank::VolumeOverride() { return -1.0f; }

void SoundBank::LoadGroups(const SoundFileTable* table, int32_t groupCount) {
    for (int32_t g = 0; g < groupCount && g < SOUND_BANK_GROUPS; ++g) {
        SoundGroup& group = groups[g];
        // The empty braces set all eight pointers to null, which Start, IsPlaying, Stop and the
        // destructor rely on. Groups beyond the table keep a null array, and HasSounds turns them
        // away.
        group.sounds = new (std::nothrow) Sound* [SOUND_BANK_VARIATIONS] {};
        if (!group.sounds) continue;
        for (int32_t v = 0; v < SOUND_BANK_VARIATIONS; ++v) {
            const char* name = table[g][v];
            if (name[0] == '\0') continue;
            // A sound that cannot be allocated leaves its variation empty; one that cannot
            // be loaded stays silent.
            group.sounds[v] = new (std::nothrow) Sound(name);
            // The highest filled place plus one, not the number of sounds: names at 0 and 2 give
            // 3, and Play then returns false when its turn reaches the gap at 1.
            group.count = v + 1;
        }
        group.current = 0;
    }
}

bool SoundBank::HasSounds(int32_t group) const {
    return group >= 0 && group < SOUND_BANK_GROUPS && groups[group].sounds;
}

bool SoundBank::Start(Sound* sound, bool loop, float volume) {
    if (!sound) return false;
    sound->SetLooping(loop);
    sound->Play();
    // Asked at each start, so a changed volume setting counts from the next play on. Zero is a
    // forced volume too; only a negative value lets the caller's through.
    float forced = VolumeOverride();
    sound->SetVolume(forced >= 0.0f ? forced : volume);
    return true;
}

bool SoundBank::Play(int32_t group, bool loop, float volume) {
    if (!HasSounds(group)) return false;
    SoundGroup& g = groups[group];
    // Steps before playing, so the first play after loading takes variation 1 if there is one.
    // With a count of 8, 6 goes to 7 and 7 back to 0; with a count of 1 it stays at 0.
    g.current = g.current + 1 >= g.count ? 0 : g.current + 1;
    return Start(g.sounds[g.current], loop, volume);
}

bool SoundBank::PlayVariation(int32_t group, int32_t variation, bool loop, float volume) {
    if (!HasSounds(group) || variation < 0 || variation >= SOUND_BANK_VARIATIONS) return false;
    // Leaves `current` alone, so a directly chosen variation does not disturb the rotation of
    // Play.
    return Start(groups[group].sounds[variation], loop, volume);
}

void SoundBank::PickRandom(int32_t group) {
    if (!HasSounds(group) || groups[group].count <= 0) return;
    // Plays nothing itself. With a count of 7, a pick of 6 makes the next Play start variation 0.
    groups[group].current = (SoundRandom() / 100) % groups[group].count;
}

bool SoundBank::IsPlaying(int32_t group) {
    if (!HasSounds(group)) return false;
    // Checks every variation, because an earlier one may still sound after `current` has moved on.
    for (int32_t v = 0; v < SOUND_BANK_VARIATIONS; ++v)
        if (Sound* s = groups[group].sounds[v]; s && s->IsPlaying()) return true;
    return false;
}

bool SoundBank::Stop(int32_t group) {
    if (!HasSounds(group)) return false;
    for (int32_t v = 0; v < SOUND_BANK_VARIATIONS; ++v)
        if (Sound* s = groups[group].sounds[v]; s && s->IsPlaying()) s->Stop();
    // True means that the group exists, even if nothing was playing in it.
    return true;
}

bool SoundBank::StopAll() {
    for (int32_t g = 0; g < SOUND_BANK_GROUPS; ++g) Stop(g);
    return true;
}

MenuSoundBank::MenuSoundBank() { LoadGroups(MENU_FILES, int32_t(std::size(MENU_FILES))); }
// Holds for the whole bank, so MENU_GUNFIRE also plays at the music volume, not the sound volume.
float MenuSoundBank::VolumeOverride() { return GetMusicVolume(); }

GameMusicBank::GameMusicBank() { LoadGroups(GAME_MUSIC_FILES, int32_t(std::size(GAME_MUSIC_FILES))); }
float GameMusicBank::VolumeOverride() { return GetMusicVolume(); }

// The two voice banks override no volume, so their plays use the one the caller passes.
ArenaVoiceBank::ArenaVoiceBank() { LoadGroups(ARENA_VOICE_FILES, int32_t(std::size(ARENA_VOICE_FILES))); }

WeaponVoiceBank::WeaponVoiceBank() { LoadGroups(WEAPON_VOICE_FILES, int32_t(std::size(WEAPON_VOICE_FILES))); }

EffectsBank::EffectsBank() { LoadGroups(EFFECT_FILES, int32_t(std::size(EFFECT_FILES))); }
float EffectsBank::VolumeOverride() { return GetSoundVolume(); }

MenuSoundBank* GetMenuSounds() { return GetBank(menu_sounds); }
GameMusicBank* GetGameMusic() { return GetBank(game_music); }
WeaponVoiceBank* GetWeaponVoices() { return GetBank(weapon_voices); }
ArenaVoiceBank* GetArenaVoices() { return GetBank(arena_voices); }
EffectsBank* GetEffectSounds() { return GetBank(effect_sounds); }

void FreeMenuSounds() { FreeBank(menu_sounds); }
void FreeGameMusic() { FreeBank(game_music); }
void FreeWeaponVoices() { FreeBank(weapon_voices); }
void FreeArenaVoices() { FreeBank(arena_voices); }
void FreeEffectSounds() { FreeBank(effect_sounds); }
