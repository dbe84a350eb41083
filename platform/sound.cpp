// The sound device and its mixer. The buffers live in one list shared with SDL's audio
// thread; every change and every mix takes the mixer's lock.
#include "platform/sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/internal.h"

namespace platform {

// Made once by OpenSoundDevice and kept for the life of the process; Mixer::device holds the
// pointer, which is why a second open finds the same record.
struct SoundDeviceRecord {
    SDL_AudioDeviceID id = 0;
    SoundCaps caps;
    Window window = nullptr;
};

// Allocated by CreateSoundBuffer, then owned by the mixer's list until ReleaseSoundBuffer. Once
// listed, its fields are read and written only under the mixer's lock. The two gains are derived
// from volume and pan, so a change to either must be followed by UpdateGains.
struct SoundBufferRecord {
    SoundFormat format;
    std::vector<uint8_t> data;
    uint32_t frames = 0;
    // While set, MixLocked passes the buffer over: it is silent and its position stands still, but
    // playing is kept, so it carries on after the unlock.
    bool locked = false;
    bool playing = false;
    bool looping = false;
    // The high half is the frame index and the low half the fraction towards the next frame:
    // 0x180000000 is halfway between frames 1 and 2.
    uint64_t position = 0;  // frames, 32.32 fixed point
    int32_t volume = SOUND_VOLUME_MAX;
    int32_t pan = 0;
    uint32_t frequency = 0;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
};

namespace {

constexpr uint32_t OUTPUT_RATE = 44100;
constexpr uint32_t OUTPUT_CHANNELS = 2;
constexpr uint16_t CALLBACK_FRAMES = 1024;

struct Mixer {
    std::mutex lock;
    std::vector<SoundBuffer> buffers;
    SoundDevice device = nullptr;
    // Silences the audio callback only; MixSound and AdvanceSound mix regardless of it.
    bool held = false;
    // Kept between mixes so that its memory is reused instead of being allocated for each
    // callback.
    std::vector<float> accumulator;
    // What AdvanceSound has mixed: its milliseconds, their frames, and where they went.
    uint64_t advancedMs = 0;
    uint64_t advancedFrames = 0;
    std::vector<int16_t> advancedOut;
};

// Never destroyed: the audio thread may still mix while the process exits.
Mixer& TheMixer() {
    static Mixer* mixer = new Mixer;
    return *mixer;
}

// Hundredths of a decibel to a factor; the bottom of the range is silence.
float Attenuation(int32_t hundredthsDb) {
    // The formula alone would leave a factor of 0.00001 here, not true silence.
    if (hundredthsDb <= SOUND_VOLUME_MIN) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    // A factor of ten in amplitude is 20 dB, or 2000 hundredths: -2000 gives 0.1 and -600 about
    // 0.5.
    return float(std::pow(10.0, double(hundredthsDb) / 2000.0));
}

// Volume -600 with pan 2000 gives about 0.05 on the left (0.5 x 0.1) and 0.5 on the right. For a
// listed buffer the caller holds the lock, as the mixer reads both gains.
void UpdateGains(SoundBufferRecord& b) {
    float v = Attenuation(b.volume);
    // A pan to one side attenuates the other side only.
    b.gainLeft = v * (b.pan > 0 ? Attenuation(-b.pan) : 1.0f);
    b.gainRight = v * (b.pan < 0 ? Attenuation(b.pan) : 1.0f);
}

// Does no range check: the caller keeps frame below b.frames. Both depths come out on the 16-bit
// scale, and a mono sample goes to both sides.
void ReadFrame(const SoundBufferRecord& b, uint32_t frame, float* left, float* right) {
    const uint8_t* p = b.data.data() + size_t(frame) * b.format.blockAlign;
    auto sample = [&](int channel) -> float {
        // Unsigned 8-bit is centred on 128: 128 becomes 0, 0 becomes -32768 and 255 becomes 32512.
        if (b.format.bitsPerSample == 8) return float((int(p[channel]) - 128) * 256);
        const uint8_t* s = p + channel * 2;
        // Putting the low byte first by hand reads little-endian samples on any host and needs no
        // alignment.
        return float(int16_t(uint16_t(s[0] | (s[1] << 8))));
    };
    *left = sample(0);
    *right = b.format.channels == 2 ? sample(1) : *left;
}

// Adds the buffer to what acc already holds, resampling from its frequency to the output rate by
// linear interpolation, and moves its position on. Needs the lock.
void MixBuffer(SoundBufferRecord& b, float* acc, uint32_t frames) {
    // An end of zero would also make the modulo below divide by zero.
    if (b.frames == 0) {
        b.playing = false;
        return;
    }
    const uint64_t end = uint64_t(b.frames) << 32;
    // Source frames per output frame in 32.32: a frequency of 22050 gives 0x80000000, half a
    // frame, so each source frame spans two output frames.
    const uint64_t step = (uint64_t(b.frequency) << 32) / OUTPUT_RATE;
    for (uint32_t f = 0; f < frames; ++f) {
        // Tested before reading, since SetSoundBufferPosition may have put the position exactly at
        // the end.
        if (b.position >= end) {
            if (!b.looping) {
                b.playing = false;
                b.position = 0;
                return;
            }
            // The modulo keeps the overshoot, so the loop stays in time. One subtraction might not
            // do: at 100000 Hz a step is about 2.27 frames, more than a one-frame buffer holds.
            b.position %= end;
        }
        uint32_t index = uint32_t(b.position >> 32);
        float frac = float(b.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        // The last frame blends into frame 0 when looping, so the seam is smooth; otherwise it is
        // held.
        uint32_t next = index + 1 < b.frames ? index + 1 : (b.looping ? 0 : index);
        float l0, r0, l1, r1;
        ReadFrame(b, index, &l0, &r0);
        ReadFrame(b, next, &l1, &r1);
        acc[f * 2] += (l0 + (l1 - l0) * frac) * b.gainLeft;
        acc[f * 2 + 1] += (r0 + (r1 - r0) * frac) * b.gainRight;
        b.position += step;
    }
    // A buffer played once ends as soon as its last frame has been mixed.
    if (!b.looping && b.position >= end) {
        // Left to the test at the top of the loop, the status would still say playing until the
        // next mix.
        b.playing = false;
        b.position = 0;
    }
}

// The caller must already hold mixer.lock, which is not recursive.
void MixLocked(Mixer& mixer, int16_t* out, uint32_t frames) {
    mixer.accumulator.assign(size_t(frames) * 2, 0.0f);
    float* acc = mixer.accumulator.data();
    for (SoundBuffer b : mixer.buffers)
        if (b->playing && !b->locked) MixBuffer(*b, acc, frames);
    for (size_t i = 0; i < size_t(frames) * 2; ++i) {
        float v = std::nearbyint(acc[i]);
        // Clipping waits until all buffers are summed: two samples of 30000 add to 60000 and come
        // out as 32767. The cast needs the clamp, as converting a float out of range is undefined.
        out[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
    }
}

// SDL gives len in bytes, four to a stereo 16-bit frame, so 4096 bytes ask for 1024 frames.
void SDLCALL AudioCallback(void*, Uint8* stream, int len) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    if (mixer.held) {
        // SDL does not clear the stream beforehand, so silence has to be written.
        std::memset(stream, 0, size_t(len));
        return;
    }
    MixLocked(mixer, reinterpret_cast<int16_t*>(stream), uint32_t(len) / (OUTPUT_CHANNELS * sizeof(int16_t)));
}

bool ValidFormat(const SoundFormat& f) {
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    if (f.channels != 1 && f.channels != 2) return false;
    // ReadFrame relies on this to stay inside a frame, and it rules out a zero divisor: 16-bit
    // stereo must have 4, 8-bit mono 1.
    if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
    return f.sampleRate >= SOUND_FREQUENCY_MIN && f.sampleRate <= SOUND_FREQUENCY_MAX;
}

// Compares the pointer without reading through it, so null or an unlisted handle is turned down
// before any field is touched. The caller keeps the lock for as long as it uses the buffer.
bool Listed(Mixer& mixer, SoundBuffer buffer) {
    return buffer && std::find(mixer.buffers.begin(), mixer.buffers.end(), buffer) != mixer.buffers.end();
}

}  // namespace

SoundDevice OpenSoundDevice() {
    Mixer& mixer = TheMixer();
    if (mixer.device) return mixer.device;
    if (!detail::EnsureSdl(SDL_INIT_AUDIO)) return nullptr;
    SDL_AudioSpec want{};
    want.freq = int(OUTPUT_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = uint8_t(OUTPUT_CHANNELS);
    want.samples = CALLBACK_FRAMES;
    want.callback = AudioCallback;
    SDL_AudioSpec have{};
    // SDL converts to whatever the hardware takes; the mixer always makes this format.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // Nothing has been stored yet, so a later call tries again.
    if (id == 0) return nullptr;
    auto* device = new SoundDeviceRecord;
    device->id = id;
    device->caps = SoundCaps{OUTPUT_RATE, OUTPUT_CHANNELS, SOUND_FREQUENCY_MIN, SOUND_FREQUENCY_MAX};
    // Under the driven clock the mix follows that clock alone (the device plays silence).
    const bool driven = detail::TestClockInUse();
    {
        std::lock_guard<std::mutex> guard(mixer.lock);
        mixer.device = device;
        if (driven) mixer.held = true;
    }
    if (driven) detail::SetTestClockListener(AdvanceSound);
    // SDL opens a device paused. Starting it last means the first callback already sees the hold
    // set above.
    SDL_PauseAudioDevice(id, 0);
    return device;
}

bool SetSoundCooperativeLevel(SoundDevice device, Window window) {
    if (!device || !IsWindow(window)) return false;
    device->window = window;
    return true;
}

bool GetSoundDeviceCaps(SoundDevice device, SoundCaps* caps) {
    if (!device || !caps) return false;
    *caps = device->caps;
    return true;
}

SoundBuffer CreateSoundBuffer(SoundDevice device, const SoundFormat& format, uint32_t bytes) {
    if (!device || !ValidFormat(format)) return nullptr;
    // At least one whole frame is required, so a listed buffer never has zero frames.
    if (bytes == 0 || bytes > SOUND_BUFFER_MAX_BYTES || bytes < format.blockAlign) return nullptr;
    auto* buffer = new SoundBufferRecord;
    buffer->format = format;
    // Silence in the format's own terms: 8-bit samples are unsigned.
    buffer->data.assign(bytes, format.bitsPerSample == 8 ? 0x80 : 0x00);
    // Bytes after the last whole frame are never played: 10 bytes with a block alignment of 4 make
    // 2 frames.
    buffer->frames = bytes / format.blockAlign;
    buffer->frequency = format.sampleRate;
    UpdateGains(*buffer);
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    // Listed only when complete; until here the audio thread cannot reach the record, so filling
    // it needed no lock.
    mixer.buffers.push_back(buffer);
    return buffer;
}

void ReleaseSoundBuffer(SoundBuffer buffer) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    auto it = std::find(mixer.buffers.begin(), mixer.buffers.end(), buffer);
    if (it == mixer.buffers.end()) return;
    mixer.buffers.erase(it);
    // The mixer reaches buffers only through the list and under this lock, so none is in use here.
    // Data pointers from LockSoundBuffer end with it.
    delete buffer;
}

bool LockSoundBuffer(SoundBuffer buffer, uint8_t** data, uint32_t* bytes) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    // Locks do not nest: a second one fails until the unlock.
    if (!Listed(mixer, buffer) || buffer->locked || !data || !bytes) return false;
    buffer->locked = true;
    *data = buffer->data.data();
    *bytes = uint32_t(buffer->data.size());
    return true;
}

void UnlockSoundBuffer(SoundBuffer buffer) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    if (Listed(mixer, buffer)) buffer->locked = false;
}

bool RestoreSoundBuffer(SoundBuffer buffer) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    return Listed(mixer, buffer);
}

bool PlaySoundBuffer(SoundBuffer buffer, bool loop) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    if (!Listed(mixer, buffer)) return false;
    buffer->looping = loop;
    buffer->playing = true;
    return true;
}

bool StopSoundBuffer(SoundBuffer buffer) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    if (!Listed(mixer, buffer)) return false;
    buffer->playing = false;
    return true;
}

uint32_t GetSoundBufferStatus(SoundBuffer buffer) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    if (!Listed(mixer, buffer) || !buffer->playing) return 0;
    return SOUND_STATUS_PLAYING | (buffer->looping ? SOUND_STATUS_LOOPING : 0);
}

uint32_t GetSoundBufferPosition(SoundBuffer buffer) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    if (!Listed(mixer, buffer)) return 0;
    // The fraction is dropped, so the answer is a whole frame: 2.5 frames of 4 bytes give 8.
    return uint32_t(buffer->position >> 32) * buffer->format.blockAlign;
}

bool SetSoundBufferPosition(SoundBuffer buffer, uint32_t bytes) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    if (!Listed(mixer, buffer)) return false;
    // Rounds down to a whole frame and stops at the end: byte 7 with a block alignment of 4 is
    // frame 1.
    uint32_t frame = std::min(bytes / buffer->format.blockAlign, buffer->frames);
    buffer->position = uint64_t(frame) << 32;
    return true;
}

bool SetSoundBufferVolume(SoundBuffer buffer, int32_t volume) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    if (!Listed(mixer, buffer)) return false;
    buffer->volume = std::clamp(volume, SOUND_VOLUME_MIN, SOUND_VOLUME_MAX);
    UpdateGains(*buffer);
    return true;
}

bool SetSoundBufferPan(SoundBuffer buffer, int32_t pan) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    if (!Listed(mixer, buffer)) return false;
    buffer->pan = std::clamp(pan, SOUND_PAN_LEFT, SOUND_PAN_RIGHT);
    UpdateGains(*buffer);
    return true;
}

bool SetSoundBufferFrequency(SoundBuffer buffer, uint32_t frequency) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    if (!Listed(mixer, buffer)) return false;
    // MixBuffer works out its step anew on each mix, so the change is heard from the next one, at
    // the same position.
    buffer->frequency = std::clamp(frequency, SOUND_FREQUENCY_MIN, SOUND_FREQUENCY_MAX);
    return true;
}

int32_t GetSoundBufferVolume(SoundBuffer buffer) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    // An unlisted buffer also gives 0, the same as full volume.
    return Listed(mixer, buffer) ? buffer->volume : 0;
}

int32_t GetSoundBufferPan(SoundBuffer buffer) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    return Listed(mixer, buffer) ? buffer->pan : 0;
}

uint32_t GetSoundBufferFrequency(SoundBuffer buffer) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    return Listed(mixer, buffer) ? buffer->frequency : 0;
}

void MixSound(int16_t* out, uint32_t frames) {
    if (!out || frames == 0) return;
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    // Unless the output is held, the callback advances the same buffers between these calls.
    MixLocked(mixer, out, frames);
}

void HoldSoundOutput(bool hold) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    mixer.held = hold;
}

void AdvanceSound(uint64_t milliseconds) {
    Mixer& mixer = TheMixer();
    std::lock_guard<std::mutex> guard(mixer.lock);
    mixer.advancedMs += milliseconds;
    // At 1 ms a call, the first owes 44 frames; by the tenth the total is 441 with 396 mixed, so
    // it owes 45.
    uint64_t owed = mixer.advancedMs * OUTPUT_RATE / 1000 - mixer.advancedFrames;
    while (owed > 0) {
        // Bounded pieces keep the scratch buffers small: 100 ms is 4410 frames, mixed as four
        // times 1024 and then 314.
        const uint32_t frames = uint32_t(std::min<uint64_t>(owed, CALLBACK_FRAMES));
        mixer.advancedOut.resize(size_t(frames) * OUTPUT_CHANNELS);
        MixLocked(mixer, mixer.advancedOut.data(), frames);
        mixer.advancedFrames += frames;
        owed -= frames;
    }
}

uint32_t GetSoundOutputRate() { return OUTPUT_RATE; }

}  // namespace platform
