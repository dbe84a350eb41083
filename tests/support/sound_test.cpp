// Sound on the mixer: loading WAV files (honest and lying ones), play, loop, stop, pause,
// volume, pan and frequency, measured on the mixed samples.
#include <gtest/gtest.h>

#include <cmath>

#include "common/temp_dir.h"
#include "platform/sound.h"
#include "sound_wav_fixture.h"
#include "support/sound.h"

namespace {

// Each test writes its WAV files into its own directory, plays them and pulls the mix by hand with
// Mix, so the expectations count frames rather than time. The mixer is shared by the whole
// process, hence the hold in SetUp and its release in TearDown.
class SoundTest : public testing::Test {
protected:
    void SetUp() override {
        platform::HoldSoundOutput(true);
        // The longest one-shot in these tests lasts 200 output frames, so 4096 outlasts it.
        Mix(4096);  // nothing left over from an earlier test
    }
    void TearDown() override { platform::HoldSoundOutput(false); }

    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = dir.File(name);
        WriteWholeFile(path, bytes);
        return path;
    }

    TempDir dir;
};

TEST_F(SoundTest, TheDeviceWorksOnTheDummyDriver) {
    Sound empty;
    ASSERT_NE(GetSoundDevice(), nullptr);
    EXPECT_EQ(GetSoundDevice()->failed, 0);
    EXPECT_FALSE(empty.IsReady());
    EXPECT_EQ(empty.GetState(), 1);
    EXPECT_FALSE(empty.Play());
}

TEST_F(SoundTest, SilentWhenStoppedAndPlaysOnceToTheEnd) {
    Sound s(Write("tone.wav", ConstantWav(10000, 100)).c_str());
    ASSERT_TRUE(s.IsReady());
    EXPECT_EQ(s.GetFrequency(), 44100);
    EXPECT_EQ(Mix(200).Audible(), 0u);

    ASSERT_TRUE(s.Play());
    EXPECT_TRUE(s.IsPlaying());
    MixedFrames m = Mix(300);
    // Audible stops at the last frame that is not silent, so 100 out of 300 pulled shows the tone
    // neither cut short nor repeated. The loop then rules out gaps and wrong levels inside it.
    EXPECT_EQ(m.Audible(), 100u);
    for (size_t i = 0; i < 100; ++i) {
        ASSERT_EQ(m.left[i], 10000) << i;
        ASSERT_EQ(m.right[i], 10000) << i;  // mono reaches both sides
    }
    EXPECT_FALSE(s.IsPlaying()) << "a one-shot sound ends after its last frame";
    EXPECT_EQ(Mix(100).Audible(), 0u);

    // A sound that ran out can be played again, and stopping it before a frame is pulled leaves
    // nothing in the mix.
    ASSERT_TRUE(s.Play());
    EXPECT_TRUE(s.Stop());
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(Mix(200).Audible(), 0u);
}

TEST_F(SoundTest, PlayingAPlayingSoundStartsItAgain) {
    Sound s(Write("ramp.wav", RampWav(200)).c_str());
    ASSERT_TRUE(s.Play());
    MixedFrames first = Mix(50);
    EXPECT_EQ(first.left[49], 500);
    ASSERT_TRUE(s.Play());
    MixedFrames again = Mix(300);
    // The first pass stopped at 500, so if it were still running underneath, this frame would hold
    // 510 + 10.
    EXPECT_EQ(again.left[0], 10) << "restarted from the first frame";
    EXPECT_EQ(again.Audible(), 200u);
}

TEST_F(SoundTest, LoopsUntilLoopingIsSwitchedOff) {
    Sound s(Write("ramp.wav", RampWav(100)).c_str());
    s.SetLooping(true);
    EXPECT_TRUE(s.GetLooping());
    ASSERT_TRUE(s.Play());
    // 250 frames are two whole passes and half of a third: frame 249 is index 49 of its pass, (49
    // + 1) x 10 = 500.
    MixedFrames m = Mix(250);
    EXPECT_EQ(m.left[99], 1000);
    EXPECT_EQ(m.left[100], 10) << "wrapped to the start";
    EXPECT_EQ(m.left[249], 500);
    EXPECT_TRUE(s.IsPlaying());

    // Switching looping off lets the current pass end.
    s.SetLooping(false);
    MixedFrames rest = Mix(200);
    EXPECT_EQ(rest.Audible(), 50u);
    EXPECT_EQ(rest.left[49], 1000);
    EXPECT_FALSE(s.IsPlaying());
}

TEST_F(SoundTest, VolumeFollowsTheCurveAndScalesTheMix) {
    // The expected values fit -10000 x (1 - volume)^4: 0.25 gives 0.75^4 = 0.3164, so -3164.
    // Volumes outside 0 to 1 count as the nearer end.
    struct Case {
        float volume;
        int32_t attenuation;
    } cases[] = {{1.0f, 0}, {0.5f, -625}, {0.0f, -10000}, {2.0f, 0}, {-1.0f, -10000}, {0.25f, -3164}};
    for (const Case& c : cases) EXPECT_EQ(SoundVolumeToAttenuation(c.volume), c.attenuation) << c.volume;

    Sound s(Write("tone.wav", ConstantWav(10000, 64)).c_str());
    ASSERT_TRUE(s.IsReady());
    s.SetVolume(0.5f);
    // Read back before any Play: SetVolume reaches the voice at once.
    EXPECT_EQ(platform::GetSoundBufferVolume(s.record->voices[0]), -625);
    s.SetVolume(3.0f);
    EXPECT_EQ(s.GetVolume(), 1.0f) << "values above 1 are sent as 1";
    EXPECT_EQ(platform::GetSoundBufferVolume(s.record->voices[0]), 0);

    s.SetVolume(0.5f);
    ASSERT_TRUE(s.Play());
    EXPECT_EQ(platform::GetSoundBufferVolume(s.record->voices[0]), -625) << "the play ramp ends at the stored volume";
    MixedFrames m = Mix(64);
    // Attenuation is in hundredths of a decibel, so the amplitude factor is 10^(a / 2000): -625
    // gives about 0.487, and 10000 becomes 4870.
    int expected = int(std::lround(10000 * std::pow(10.0, -625 / 2000.0)));
    EXPECT_NEAR(m.left[10], expected, 1);
    EXPECT_NEAR(m.right[10], expected, 1);

    s.SetVolume(0.0f);
    ASSERT_TRUE(s.Play());
    // At -10000 the factor is 10^-5, which turns 10000 into 0.1, less than one sample step.
    EXPECT_EQ(Mix(64).Audible(), 0u);
}

TEST_F(SoundTest, PanAttenuatesTheOtherSide) {
    Sound s(Write("tone.wav", ConstantWav(10000, 64)).c_str());
    s.SetLooping(true);
    s.SetPan(-1.0f);
    ASSERT_TRUE(s.Play());
    MixedFrames left = Mix(16);
    EXPECT_EQ(left.left[5], 10000);
    EXPECT_EQ(left.right[5], 0);

    s.SetPan(0.5f);
    // Pan is scaled linearly by 10000, unlike the volume curve. A positive pan leaves the right
    // side alone and attenuates the left: 5000 brings 10000 down to about 32.
    EXPECT_EQ(platform::GetSoundBufferPan(s.record->voices[0]), 5000);
    MixedFrames right = Mix(16);
    EXPECT_EQ(right.right[5], 10000);
    EXPECT_NEAR(right.left[5], 10000 * std::pow(10.0, -5000 / 2000.0), 1);

    s.SetPan(7.0f);
    EXPECT_EQ(platform::GetSoundBufferPan(s.record->voices[0]), 10000);
}

TEST_F(SoundTest, FrequencyIsClampedAndChangesTheLength) {
    Sound s(Write("tone.wav", ConstantWav(8000, 100)).c_str());
    s.SetFrequency(50);
    EXPECT_EQ(s.GetFrequency(), 100);
    s.SetFrequency(1000000);
    EXPECT_EQ(s.GetFrequency(), 100000);

    // The mix runs at 44100, so at 22050 each source frame fills two output frames. Pulling 400
    // leaves room to notice a sound that ends late.
    s.SetFrequency(22050);
    ASSERT_TRUE(s.Play());
    MixedFrames m = Mix(400);
    EXPECT_EQ(m.Audible(), 200u) << "half the rate plays twice as long";
    EXPECT_EQ(m.left[150], 8000);
}

TEST_F(SoundTest, EightBitStereoKeepsItsSides) {
    WavSpec spec;
    spec.channels = 2;
    spec.bits = 8;
    std::string payload;
    // The braces build the string from two characters, so the zero byte is kept; a C string would
    // end at it.
    for (int i = 0; i < 20; ++i) payload += std::string{char(0xFF), char(0x00)};
    Sound s(Write("stereo8.wav", MakeWav(spec, payload)).c_str());
    ASSERT_TRUE(s.IsReady());
    ASSERT_TRUE(s.Play());
    MixedFrames m = Mix(40);
    // 8-bit WAV samples are unsigned around 128: 0xFF is 127 above the centre and 0x00 is 128
    // below, each scaled by 256 to 16 bits.
    EXPECT_EQ(m.left[3], 127 * 256);
    EXPECT_EQ(m.right[3], -128 * 256);
    EXPECT_EQ(m.Audible(), 20u);
}

TEST_F(SoundTest, PauseKeepsThePlaceForResume) {
    Sound s(Write("ramp.wav", RampWav(100)).c_str());
    ASSERT_TRUE(s.Play());
    Mix(30);
    ASSERT_TRUE(s.Pause());
    EXPECT_FALSE(s.Pause()) << "already paused";
    EXPECT_EQ(Mix(20).Audible(), 0u);
    EXPECT_FALSE(s.IsPlaying());
    ASSERT_TRUE(s.Resume()) << "asking whether it plays does not lose the paused sound";
    MixedFrames m = Mix(100);
    // 30 frames were used before the pause, so the 31st comes next: 31 x 10 = 310, with 70 left.
    // The 20 frames pulled while paused do not advance the sound.
    EXPECT_EQ(m.left[0], 310);
    EXPECT_EQ(m.Audible(), 70u);
}

TEST_F(SoundTest, HeadersThatLieAreRefusedOrCut) {
    const std::string tone = Samples16(std::vector<int16_t>(50, 1234));
    struct Case {
        const char* what;
        std::string bytes;
        bool ready;
        size_t frames;    // audible frames when ready
        uint32_t buffer;  // the sound's buffer in bytes when ready: no more than the file holds
    };
    // Each spec departs from a well-formed mono 16-bit header in one field, and MakeWav derives
    // the rest from it, so a refusal points at that field.
    WavSpec upper;
    upper.dataId = "DATA";
    WavSpec list;
    list.dataId = "LIST";
    WavSpec past;
    past.dataSize = 1000000;
    WavSpec badAlign;
    badAlign.blockAlign = 4;  // mono 16-bit frames are 2 bytes
    WavSpec deep;
    deep.bits = 24;
    WavSpec empty;
    // The header's size is believed even though 100 bytes of samples follow it.
    empty.dataSize = 0;
    WavSpec slow;
    // SetFrequency raises 50 to 100, but a file with that rate is refused instead.
    slow.rate = 50;
    WavSpec many;
    many.channels = 6;  // played as stereo, but the block alignment then does not match
    // The tone is 50 samples of 2 bytes, so a ready sound holds 100 bytes. The odd byte is kept in
    // the buffer, making 101, but is no whole frame and is not heard.
    Case cases[] = {
        {"identifier in capitals", MakeWav(upper, tone), true, 50, 100},
        {"list chunk at byte 36", MakeWav(list, tone), false, 0, 0},
        {"data size past the end of the file", MakeWav(past, tone), true, 50, 100},
        {"block alignment against channels and depth", MakeWav(badAlign, tone), false, 0, 0},
        {"unsupported depth", MakeWav(deep, tone), false, 0, 0},
        {"no sample data", MakeWav(empty, tone), false, 0, 0},
        {"rate below the device's range", MakeWav(slow, tone), false, 0, 0},
        {"six channels", MakeWav(many, tone), false, 0, 0},
        {"file shorter than the header", MakeWav(WavSpec{}, tone).substr(0, 30), false, 0, 0},
        {"odd byte after the last frame", MakeWav(WavSpec{}, tone + "x"), true, 50, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sound s(Write("case.wav", c.bytes).c_str());
        EXPECT_EQ(s.IsReady(), c.ready);
        if (!c.ready) {
            EXPECT_FALSE(s.Play());
            continue;
        }
        ASSERT_EQ(s.record->voiceCount, 1);
        // The lock is taken only to learn the buffer's size. It shows that a header claiming
        // 1000000 bytes gets a buffer for the 100 that exist.
        uint8_t* data = nullptr;
        uint32_t held = 0;
        ASSERT_TRUE(platform::LockSoundBuffer(s.record->voices[0], &data, &held));
        platform::UnlockSoundBuffer(s.record->voices[0]);
        EXPECT_EQ(held, c.buffer);
        ASSERT_TRUE(s.Play());
        // More frames than any case holds, so anything played past the samples would raise the
        // count.
        MixedFrames m = Mix(200);
        EXPECT_EQ(m.Audible(), c.frames);
        for (size_t i = 0; i < c.frames; ++i) ASSERT_EQ(m.left[i], 1234) << i;
    }
}

TEST_F(SoundTest, AMissingFileIsASilentSound) {
    Sound s(dir.File("missing.wav").c_str());
    EXPECT_FALSE(s.IsReady());
    EXPECT_FALSE(s.Play());
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_FALSE(s.Stop());
    s.SetVolume(0.5f);
    // The volume set just before is not remembered, since there is no loaded sound to carry it.
    EXPECT_EQ(s.GetVolume(), 0.0f);
    EXPECT_EQ(Mix(64).Audible(), 0u);

    // Loading again into the same sound makes it ready.
    EXPECT_TRUE(s.Load(Write("tone.wav", ConstantWav(100, 10)).c_str()));
    EXPECT_TRUE(s.IsReady());
    // The path string given to Load was a temporary and is gone by now, so the record cannot
    // depend on it.
    EXPECT_STREQ(s.record->name, dir.File("tone.wav").c_str());
}

}  // namespace
