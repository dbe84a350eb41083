// One WAV file (plain file or archive member, read through lstream) held whole in a static
// buffer of the sound device, played once or looped with volume, pan and frequency. The
// first Sound ever made opens the device; a sound that could not be loaded stays silent.
#pragma once
#include <cstdint>

#include "platform/sound.h"

class Sound;

// The process's one device; kept even when it failed, so later sounds stay silent.
struct SoundDevice {
    int32_t failed = 1;
    platform::SoundDevice device = nullptr;
    platform::SoundCaps caps;
};

struct SoundRecord {
    int32_t state = 1;  // 0 ready, 1 not ready
    int32_t voiceCount = 1;
    int32_t current = 0;
    char* name = nullptr;
    SoundDevice* device = nullptr;
    platform::SoundBuffer* voices = nullptr;  // voiceCount entries
    int32_t playing = 0;
    int32_t looping = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    uint32_t savedPosition = 0;
    int32_t paused = 0;
    int32_t frequency = 0;
    Sound* owner = nullptr;
};

// The WAV header fields the loader reads from the 44-byte canonical header.
constexpr uint32_t WAV_HEADER_SIZE = 44;
// The longest archive member a sound reads: the header and the largest buffer's samples.
constexpr uint64_t SOUND_FILE_MAX_BYTES = uint64_t(WAV_HEADER_SIZE) + platform::SOUND_BUFFER_MAX_BYTES;

class Sound {
public:
    Sound();
    explicit Sound(const char* fileName);
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    bool Load(const char* fileName);
    bool IsReady() const;
    int32_t GetState() const;

    bool Play();
    bool Stop();
    bool Pause();
    bool Resume();

    void SetVolume(float volume);   // 0..1
    void SetPan(float pan);         // -1..1
    void SetFrequency(int32_t hz);  // 100..100000
    void SetLooping(bool loop);

    bool IsPlaying();
    bool GetLooping() const;
    float GetVolume() const;
    int32_t GetFrequency() const;

    SoundRecord* record = nullptr;

private:
    void ReleaseVoices();
    void SendVolume(float volume);
    void SendPan();
    // Marks the sound stopped and stops and rewinds every voice.
    void StopVoices();
};

// The device, made by the first Sound (null before that).
SoundDevice* GetSoundDevice();

// Attenuation in hundredths of a decibel for a volume of 0..1.
int32_t SoundVolumeToAttenuation(float volume);
