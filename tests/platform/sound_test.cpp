// The sound device's buffers and mixer, pulled by hand while the device's own output is held.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "common/temp_dir.h"
#include "platform/clock.h"
#include "platform/sound.h"
#include "platform/system.h"

namespace {

using namespace platform;

// Drives the mixer by hand: buffers of one constant sample value are played, output frames are
// pulled through MixSound, and the samples, status and byte position are checked against simple
// arithmetic. The fixture opens the device and holds its output, so a buffer in these tests
// advances only when Pull asks for frames. Constant notes what it creates in made, and TearDown
// releases those before lifting the hold. The last test does without the fixture: there the buffer
// moves with a clock file and the platform's own Sleep.
class SoundMixer : public testing::Test {
protected:
    void SetUp() override {
        device = OpenSoundDevice();
        ASSERT_NE(device, nullptr) << "the dummy audio driver opens";
        HoldSoundOutput(true);
    }
    void TearDown() override {
        for (SoundBuffer b : made) ReleaseSoundBuffer(b);
        HoldSoundOutput(false);
    }
    // A mono 16-bit buffer of `frames` frames holding `value`.
    SoundBuffer Constant(int16_t value, uint32_t frames) {
        // The rate is the output's own, so one buffer frame becomes one output frame and positions
        // can be worked out without resampling.
        SoundFormat f{1, 44100, 2, 16};
        SoundBuffer b = CreateSoundBuffer(device, f, frames * 2);
        uint8_t* data = nullptr;
        uint32_t size = 0;
        EXPECT_TRUE(LockSoundBuffer(b, &data, &size));
        for (uint32_t i = 0; i < size / 2; ++i) {
            // Samples are stored low byte first. The cast to unsigned keeps the shift free of sign
            // bits: -30000 is 0x8AD0 and is written as D0, 8A.
            data[i * 2] = uint8_t(uint16_t(value) & 0xFF);
            data[i * 2 + 1] = uint8_t(uint16_t(value) >> 8);
        }
        UnlockSoundBuffer(b);
        made.push_back(b);
        return b;
    }
    std::vector<int16_t> Pull(uint32_t frames) {
        // Two samples per frame, left then right. The fill is 1, not 0, so a silent frame is seen
        // as silent only if the mixer wrote it.
        std::vector<int16_t> out(frames * 2, 1);
        MixSound(out.data(), frames);
        return out;
    }
    SoundDevice device = nullptr;
    std::vector<SoundBuffer> made;
};

TEST_F(SoundMixer, FormatsTheMixerCannotPlayAreRefused) {
    struct Case {
        // The format fields are channels, rate, block align and bits. The align must equal
        // channels times bytes per sample, so stereo 16-bit with align 2 is refused where 4 is
        // accepted, and one byte is refused for a two-byte frame.
        SoundFormat format;
        uint32_t bytes;
        bool made;
    } cases[] = {
        {{1, 22050, 2, 16}, 100, true},   {{2, 22050, 4, 16}, 100, true},
        {{1, 8000, 1, 8}, 3, true},       {{2, 11025, 2, 8}, 64, true},
        {{1, 22050, 3, 24}, 99, false},   {{2, 22050, 2, 16}, 100, false},
        {{1, 22050, 1, 16}, 100, false},  {{3, 22050, 6, 16}, 120, false},
        {{0, 22050, 0, 16}, 100, false},  {{1, 99, 2, 16}, 100, false},
        {{1, 100001, 2, 16}, 100, false}, {{1, 22050, 2, 16}, 0, false},
        {{1, 22050, 2, 16}, 1, false},    {{1, 22050, 2, 16}, SOUND_BUFFER_MAX_BYTES + 1, false},
    };
    for (const Case& c : cases) {
        SoundBuffer b = CreateSoundBuffer(device, c.format, c.bytes);
        EXPECT_EQ(b != nullptr, c.made) << c.format.channels << "ch " << c.format.bitsPerSample << "bit align "
                                        << c.format.blockAlign << " rate " << c.format.sampleRate << " bytes "
                                        << c.bytes;
        ReleaseSoundBuffer(b);
    }
    EXPECT_EQ(CreateSoundBuffer(nullptr, SoundFormat{}, 100), nullptr);
}

TEST_F(SoundMixer, StatusPositionAndTheEndOfAOneShot) {
    SoundBuffer b = Constant(1000, 100);
    EXPECT_EQ(GetSoundBufferStatus(b), 0u);
    ASSERT_TRUE(PlaySoundBuffer(b, true));
    EXPECT_EQ(GetSoundBufferStatus(b), SOUND_STATUS_PLAYING | SOUND_STATUS_LOOPING);
    Pull(30);
    // Positions count bytes: 30 frames of 2 bytes each.
    EXPECT_EQ(GetSoundBufferPosition(b), 60u);
    ASSERT_TRUE(PlaySoundBuffer(b, false)) << "on a playing buffer only the looping flag changes";
    EXPECT_EQ(GetSoundBufferStatus(b), SOUND_STATUS_PLAYING);
    EXPECT_EQ(GetSoundBufferPosition(b), 60u);
    std::vector<int16_t> out = Pull(100);
    // 70 of the 100 frames were left, so output frames 0 to 69 carry sound and frame 70 is the
    // first silent one. With looping still on it would be 1000.
    EXPECT_EQ(out[69 * 2], 1000);
    EXPECT_EQ(out[70 * 2], 0);
    EXPECT_EQ(GetSoundBufferStatus(b), 0u);
    EXPECT_EQ(GetSoundBufferPosition(b), 0u) << "a finished one-shot goes back to the start";

    EXPECT_TRUE(SetSoundBufferPosition(b, 199));
    EXPECT_EQ(GetSoundBufferPosition(b), 198u) << "positions fall on whole frames";
    EXPECT_TRUE(StopSoundBuffer(b));
    EXPECT_EQ(GetSoundBufferPosition(b), 198u) << "stopping keeps the place";
}

TEST_F(SoundMixer, LoudBuffersClipInsteadOfWrapping) {
    SoundBuffer a = Constant(30000, 50);
    SoundBuffer b = Constant(30000, 50);
    SoundBuffer c = Constant(-30000, 50);
    PlaySoundBuffer(a, false);
    PlaySoundBuffer(b, false);
    std::vector<int16_t> out = Pull(10);
    // 30000 + 30000 is 60000, past the 16-bit maximum; wrapped, it would come out as -5536.
    EXPECT_EQ(out[0], 32767);
    // Both still have 40 frames to play and would cancel the negative pair to 0.
    StopSoundBuffer(a);
    StopSoundBuffer(b);
    SoundBuffer d = Constant(-30000, 50);
    PlaySoundBuffer(c, false);
    PlaySoundBuffer(d, false);
    out = Pull(10);
    EXPECT_EQ(out[1], -32768);
}

TEST_F(SoundMixer, ControlsAreClampedToTheirRanges) {
    SoundBuffer b = Constant(1, 10);
    SetSoundBufferVolume(b, 500);
    EXPECT_EQ(GetSoundBufferVolume(b), 0);
    SetSoundBufferVolume(b, -20000);
    EXPECT_EQ(GetSoundBufferVolume(b), SOUND_VOLUME_MIN);
    SetSoundBufferPan(b, -99999);
    EXPECT_EQ(GetSoundBufferPan(b), SOUND_PAN_LEFT);
    SetSoundBufferFrequency(b, 5);
    EXPECT_EQ(GetSoundBufferFrequency(b), SOUND_FREQUENCY_MIN);
    SetSoundBufferFrequency(b, 500000);
    EXPECT_EQ(GetSoundBufferFrequency(b), SOUND_FREQUENCY_MAX);
    // A buffer that is gone answers nothing.
    ReleaseSoundBuffer(b);
    // TearDown would otherwise release the same buffer a second time.
    made.clear();
    EXPECT_FALSE(PlaySoundBuffer(b, false));
    EXPECT_EQ(GetSoundBufferStatus(b), 0u);
}

// Under the driven clock the device's own output is silent and a buffer moves only as the
// driven clock does, so that a sample ends at the same driven time however busy the machine.
TEST(SoundUnderTheDrivenClock, BuffersPlayOnTheDrivenTimeAlone) {
    TempDir dir;
    const std::string file = dir.File("clock");
    std::string words(TEST_CLOCK_FILE_SIZE, '\0');
    const uint64_t target = 10'000;  // ms, far enough for every sleep below
    // The first eight bytes hold the target time, low byte first: 10000 is 0x2710, so 10, 27 and
    // then zeros.
    for (size_t i = 0; i < 8; ++i) words[i] = char(uint8_t(target >> (8 * i)));
    WriteWholeFile(file, words);
    ASSERT_TRUE(UseTestClock(file.c_str()));
    SoundDevice device = OpenSoundDevice();
    ASSERT_NE(device, nullptr) << "the dummy audio driver opens";
    // Half a second of mono 16-bit sound at 22050 Hz.
    SoundBuffer b = CreateSoundBuffer(device, SoundFormat{1, 22050, 2, 16}, 22050);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(PlaySoundBuffer(b, false));
    // Longer than the half-second sample, so a buffer running on real time would have finished by
    // now. A finished one also reports position 0, which is why the status is checked as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(GetSoundBufferPosition(b), 0u) << "real time plays nothing";
    EXPECT_EQ(GetSoundBufferStatus(b), SOUND_STATUS_PLAYING);
    Sleep(200);
    // 200 ms of output at 44100 Hz is 8820 frames, 4410 of the buffer's own.
    EXPECT_EQ(GetSoundBufferPosition(b), 4410u * 2);
    // 22050 bytes are 11025 frames, or 500 ms. This brings the driven time to 499 ms, and the next
    // sleep reaches the end exactly.
    Sleep(299);
    EXPECT_EQ(GetSoundBufferStatus(b), SOUND_STATUS_PLAYING) << "a millisecond before its end";
    Sleep(1);
    EXPECT_EQ(GetSoundBufferStatus(b), 0u);
    EXPECT_EQ(GetSoundBufferPosition(b), 0u);
    ReleaseSoundBuffer(b);
    UseTestClock(nullptr);
}

}  // namespace
