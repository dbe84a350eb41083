// The sound banks over WAV files written into a scratch game folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/temp_dir.h"
#include "engine/timer.h"
#include "frontend/match_settings.h"
#include "frontend/sound_bank.h"
#include "support/sound_wav_fixture.h"

namespace {

namespace fs = std::filesystem;

// Plays the sound banks from real files and checks which variation sounds, how loud and for how
// long. The fixture fills a scratch folder, makes it the working directory and holds the sound
// output, so playback moves on as a test calls Mix with a number of frames. The banks are shared
// objects made at the first Get call and kept until their Free call, so TearDown frees them before
// the next test brings its own folder.
class SoundBanks : public testing::Test {
protected:
    SoundBanks() : cwd(dir.path()) {}

    void SetUp() override {
        platform::HoldSoundOutput(true);
        // Runs out what an earlier test may have left playing.
        Mix(4096);
        fs::create_directories(dir.path() / "sound.dat/music");
        fs::create_directories(dir.path() / "sound.dat/sound");
        // Each file is long enough to be still playing when the test looks.
        for (const char* track : {"03", "06", "07", "08", "10", "11", "12"})
            Write(std::string("sound.dat/music/track") + track + ".wav");
        for (const char* name : {"GUNEMPTY", "GUNFIRE", "ENV", "ONE", "TWO", "THREE"})
            Write(std::string("sound.dat/sound/") + name + ".WAV");
        // The volumes are global and outlive the test, so TearDown puts these values back.
        savedSoundVolume = GetSoundVolume();
        savedMusicVolume = GetMusicVolume();
    }
    void TearDown() override {
        FreeMenuSounds();
        FreeGameMusic();
        FreeWeaponVoices();
        FreeArenaVoices();
        FreeEffectSounds();
        SetSoundVolume(savedSoundVolume);
        SetMusicVolume(savedMusicVolume);
        platform::HoldSoundOutput(false);
    }
    // The default length matters: CountdownAndAmbience mixes 399 frames and then 1 more to find
    // the exact end of a file.
    void Write(const std::string& name, size_t frames = 400) {
        WriteWholeFile((dir.path() / name).string(), ConstantWav(1000, frames));
    }
    // The variations of a group that are playing now.
    static std::vector<int> Playing(SoundBank& bank, int group) {
        // Empty slots are null and skipped, but the group must be one the bank filled: an unused
        // group has no sounds array to index.
        std::vector<int> v;
        for (int i = 0; i < SOUND_BANK_VARIATIONS; ++i)
            if (Sound* s = bank.groups[group].sounds[i]; s && s->IsPlaying()) v.push_back(i);
        return v;
    }

    TempDir dir;
    // Declared after dir, so it is built from an existing path and destroyed before the folder
    // object is.
    ScopedWorkingDir cwd;
    float savedSoundVolume = 0, savedMusicVolume = 0;
};

TEST_F(SoundBanks, PlaysRotateAfterARandomPick) {
    GameMusicBank* bank = GetGameMusic();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(GetGameMusic(), bank) << "made once";
    ASSERT_EQ(bank->groups[0].count, 7);
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(bank->groups[0].sounds[i]->IsReady()) << i;

    // A seed whose next pick is 3.
    uint32_t seed = 0;
    // Tries seeds with the arithmetic expected of the pick: a draw of 1300 gives 13 % 7 = 6 and
    // the search goes on, while 1000 gives 10 % 7 = 3 and ends it.
    for (;; ++seed) {
        sound_random_seed = seed;
        if ((SoundRandom() / 100) % 7 == 3) break;
    }
    // The trial draw moved the generator on, so the seed is put back for PickRandom to make the
    // same draw.
    sound_random_seed = seed;
    const uint32_t matchSeed = random_seed;
    bank->PickRandom(0);
    ASSERT_EQ(bank->groups[0].current, 3);
    EXPECT_EQ(random_seed, matchSeed) << "the pick leaves the match's sequence alone";
    // Play steps on before it plays, so after the pick of 3 the first variation heard is 4, and 6
    // wraps to 0. StopAll in each round leaves just the new one playing.
    for (int expected : {4, 5, 6, 0, 1, 2, 3}) {
        bank->StopAll();
        ASSERT_TRUE(bank->Play(0, false, 1.0f));
        EXPECT_EQ(Playing(*bank, 0), std::vector<int>{expected});
    }
}

TEST_F(SoundBanks, TheBankVolumeOverridesTheCallers) {
    SetSoundVolume(0.25f);
    SetMusicVolume(0.75f);
    EffectsBank* effects = GetEffectSounds();
    ASSERT_TRUE(effects->PlayVariation(EFFECT_GUN, 1, false, 0.9f));
    EXPECT_FLOAT_EQ(effects->groups[EFFECT_GUN].sounds[1]->GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(effects->VolumeOverride(), 0.25f);

    GameMusicBank* music = GetGameMusic();
    ASSERT_TRUE(music->Play(0, false, 0.1f));
    // A fresh bank stands at variation 0 and Play advances first, so the sound to look at is
    // number 1.
    EXPECT_FLOAT_EQ(music->groups[0].sounds[1]->GetVolume(), 0.75f);

    // The voice banks play at the caller's volume.
    fs::create_directories(dir.path() / "Voice.dat/weapons");
    Write("Voice.dat/weapons/SAR110.WAV");
    WeaponVoiceBank* voices = GetWeaponVoices();
    // A negative override means that the caller's volume counts, here 0.6.
    EXPECT_LT(voices->VolumeOverride(), 0.0f);
    ASSERT_TRUE(voices->PlayVariation(2, 0, false, 0.6f));
    EXPECT_FLOAT_EQ(voices->groups[2].sounds[0]->GetVolume(), 0.6f);
}

TEST_F(SoundBanks, AMissingFileIsASilentVariation) {
    ArenaVoiceBank* arenas = GetArenaVoices();  // no Voice.dat in this folder
    ASSERT_NE(arenas, nullptr);
    ASSERT_NE(arenas->groups[1].sounds[0], nullptr) << "the sound exists, it just cannot play";
    EXPECT_FALSE(arenas->groups[1].sounds[0]->IsReady());
    EXPECT_EQ(arenas->groups[1].count, 1);
    // True tells that the group has a variation to play, not that anything is heard; IsPlaying and
    // the mixed output show the silence.
    EXPECT_TRUE(arenas->Play(1, false, 1.0f));
    EXPECT_FALSE(arenas->IsPlaying(1));
    EXPECT_EQ(Mix(256).Audible(), 0u);
    EXPECT_EQ(arenas->groups[5].sounds, nullptr) << "five arenas, five groups";
    EXPECT_FALSE(arenas->Play(5, false, 1.0f));
    EXPECT_FALSE(arenas->Play(-1, false, 1.0f));
    EXPECT_FALSE(arenas->Play(10, false, 1.0f));
    EXPECT_FALSE(arenas->Stop(10));
    EXPECT_FALSE(arenas->PlayVariation(1, 8, false, 1.0f));
    EXPECT_FALSE(arenas->PlayVariation(1, 3, false, 1.0f)) << "an empty variation";
}

TEST_F(SoundBanks, CountdownAndAmbience) {
    EffectsBank* effects = GetEffectSounds();
    ASSERT_TRUE(effects->PlayVariation(EFFECT_COUNTDOWN, 2, false, 1.0f));
    EXPECT_STREQ(effects->groups[EFFECT_COUNTDOWN].sounds[2]->record->name, "sound.dat/sound/THREE.WAV");
    EXPECT_EQ(Playing(*effects, EFFECT_COUNTDOWN), std::vector<int>{2});
    EXPECT_EQ(effects->groups[EFFECT_COUNTDOWN].current, 0) << "a chosen variation leaves the rotation alone";
    effects->StopAll();

    ASSERT_TRUE(effects->Play(EFFECT_AMBIENCE, false, 1.0f));
    EXPECT_TRUE(effects->IsPlaying(EFFECT_AMBIENCE));
    Mix(399);
    EXPECT_TRUE(effects->IsPlaying(EFFECT_AMBIENCE));
    Mix(1);
    EXPECT_FALSE(effects->IsPlaying(EFFECT_AMBIENCE)) << "ENV.WAV has ended";
    // Stopping a group that has already ended still succeeds, unlike Stop(10) above, which names
    // no group.
    EXPECT_TRUE(effects->Stop(EFFECT_AMBIENCE));
}

TEST_F(SoundBanks, FreeingABankThatWasNeverMadeDoesNothing) {
    FreeArenaVoices();
    FreeArenaVoices();
    MenuSoundBank* menu = GetMenuSounds();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->Play(MENU_GUNFIRE, true, 1.0f));
    FreeMenuSounds();  // stops what plays and frees it
    // 64 frames are far short of the file's 400, so the silence comes from the free and not from
    // the end of the file.
    EXPECT_EQ(Mix(64).Audible(), 0u);
    FreeMenuSounds();
    EXPECT_NE(GetMenuSounds(), nullptr) << "made again on the next use";
}

}  // namespace
