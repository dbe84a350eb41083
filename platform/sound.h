// The sound device: static PCM buffers (8 or 16 bits, mono or stereo) that are played once
// or looped, with volume in hundredths of a decibel, pan and frequency, mixed by our own
// mixer inside the SDL audio callback. All calls are for the program's thread; the mixer
// runs on SDL's audio thread and shares the buffers under one lock.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace platform {

struct SoundDeviceRecord;
struct SoundBufferRecord;
using SoundDevice = SoundDeviceRecord*;
using SoundBuffer = SoundBufferRecord*;

struct SoundFormat {
    uint16_t channels = 1;  // 1 or 2
    uint32_t sampleRate = 22050;
    uint16_t blockAlign = 2;      // channels x bitsPerSample / 8
    uint16_t bitsPerSample = 16;  // 8 (unsigned) or 16 (signed)
};

struct SoundCaps {
    uint32_t outputRate = 0;
    uint32_t outputChannels = 0;
    uint32_t minFrequency = 0;
    uint32_t maxFrequency = 0;
};

// Buffer status bits.
constexpr uint32_t SOUND_STATUS_PLAYING = 0x1;
constexpr uint32_t SOUND_STATUS_BUFFERLOST = 0x2;
constexpr uint32_t SOUND_STATUS_LOOPING = 0x4;

constexpr int32_t SOUND_VOLUME_MIN = -10000;  // silence
constexpr int32_t SOUND_VOLUME_MAX = 0;
constexpr int32_t SOUND_PAN_LEFT = -10000;
constexpr int32_t SOUND_PAN_RIGHT = 10000;
constexpr uint32_t SOUND_FREQUENCY_MIN = 100;
constexpr uint32_t SOUND_FREQUENCY_MAX = 100000;
constexpr uint32_t SOUND_BUFFER_MAX_BYTES = 0x0FFFFFFF;

// The one output device of the process, opened on first call (stereo 16-bit at 44100 Hz);
// null when no audio output can be opened. Later calls return the same device.
SoundDevice OpenSoundDevice();
// Binds the device to the window whose program it plays for; fails without a window.
bool SetSoundCooperativeLevel(SoundDevice device, Window window);
bool GetSoundDeviceCaps(SoundDevice device, SoundCaps* caps);

// A stopped buffer of `bytes` bytes of silence, position 0, full volume, centred, at the
// format's rate. Null for a format the mixer cannot play (depth other than 8 or 16, more
// than two channels, a block alignment that does not match, a rate outside 100..100000)
// or a size of 0 or above SOUND_BUFFER_MAX_BYTES.
SoundBuffer CreateSoundBuffer(SoundDevice device, const SoundFormat& format, uint32_t bytes);
void ReleaseSoundBuffer(SoundBuffer buffer);

// Write access to the whole buffer; Unlock makes the bytes audible.
bool LockSoundBuffer(SoundBuffer buffer, uint8_t** data, uint32_t* bytes);
void UnlockSoundBuffer(SoundBuffer buffer);
// The buffers never lose their memory; kept for callers that restore lost buffers.
bool RestoreSoundBuffer(SoundBuffer buffer);

// Starts from the current position; on a playing buffer only the looping flag changes.
bool PlaySoundBuffer(SoundBuffer buffer, bool loop);
// Stops and keeps the position.
bool StopSoundBuffer(SoundBuffer buffer);
uint32_t GetSoundBufferStatus(SoundBuffer buffer);
// Play position in bytes; a buffer played once goes back to 0 when it reaches its end.
uint32_t GetSoundBufferPosition(SoundBuffer buffer);
bool SetSoundBufferPosition(SoundBuffer buffer, uint32_t bytes);

// Attenuation -10000..0 (hundredths of a dB), pan -10000 (left only) .. 10000 (right
// only), frequency 100..100000 Hz; values outside are clamped.
bool SetSoundBufferVolume(SoundBuffer buffer, int32_t volume);
bool SetSoundBufferPan(SoundBuffer buffer, int32_t pan);
bool SetSoundBufferFrequency(SoundBuffer buffer, uint32_t frequency);
int32_t GetSoundBufferVolume(SoundBuffer buffer);
int32_t GetSoundBufferPan(SoundBuffer buffer);
uint32_t GetSoundBufferFrequency(SoundBuffer buffer);

// Mixes `frames` stereo frames (left, right, 16-bit) at the device's output rate from
// every playing buffer and advances them; what the audio callback plays.
void MixSound(int16_t* out, uint32_t frames);
// While held, the audio callback plays silence and advances nothing, so that tests can
// pull the mix themselves with MixSound.
void HoldSoundOutput(bool hold);
// Mixes what `milliseconds` more of output would play (and drops it), advancing every playing
// buffer: time for the buffers from a clock other than the audio thread's. The frames owed
// are counted from the total time, so no rounding is lost over a long run. Under the driven
// clock every move of that clock calls it.
void AdvanceSound(uint64_t milliseconds);
uint32_t GetSoundOutputRate();

}  // namespace platform
