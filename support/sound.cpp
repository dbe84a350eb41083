/*
 * Loads WAV files into platform sound buffers and controls their playback. The first Sound
 * constructed opens one device, which later Sounds share. Each Sound keeps its settings and voices
 * in a SoundRecord, whose state is 0 only after Load has succeeded; until then the playback
 * controls do nothing. From there Play, Pause, Resume and Stop move the record between stopped,
 * playing and paused, where a paused sound has both playing and paused set. Volume and pan are
 * stored in the record and sent to its voices.
 */
#include "support/sound.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "support/app_window.h"
#include "support/byte_order.h"
#include "support/lstream.h"

namespace {

// Lives until the process ends.
SoundDevice* sound_device = nullptr;

// A device that could not be opened stays recorded with failed set, so later Sounds neither retry
// nor use it. failed is cleared only once the cooperative level is set, which needs a window; a
// utility pair is made when the application has none.
void EnsureSoundDevice() {
    if (sound_device) return;
    platform::Window window = GetAppWindow();
    if (!window) window = CreateUtilityWindowPair();
    sound_device = new (std::nothrow) SoundDevice;
    if (!sound_device) return;
    sound_device->failed = 1;
    sound_device->device = platform::OpenSoundDevice();
    if (!sound_device->device) return;
    if (platform::SetSoundCooperativeLevel(sound_device->device, window)) {
        sound_device->failed = 0;
        platform::GetSoundDeviceCaps(sound_device->device, &sound_device->caps);
    } else {
        sound_device->device = nullptr;
    }
}

// Letter case is ignored, so "DATA" is accepted as well.
bool IsDataChunk(const uint8_t* id) {
    const char* want = "data";
    for (int i = 0; i < 4; ++i)
        if (std::tolower(id[i]) != want[i]) return false;
    return true;
}

// The caller owns the copy and frees it with delete[]; it is null when memory runs out.
char* CopyName(const char* name) {
    size_t n = std::strlen(name);
    char* copy = new (std::nothrow) char[n + 1];
    if (copy) std::memcpy(copy, name, n + 1);
    return copy;
}

// Fills the buffer from the stream's sample data; what the stream does not deliver stays
// silence, so no sample is ever undefined.
bool FillBuffer(platform::SoundBuffer buffer, lstream& stream, uint32_t bytes) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!platform::LockSoundBuffer(buffer, &data, &size)) return false;
    stream.Seek(WAV_HEADER_SIZE, LSTREAM_SEEK_SET);
    // The read is bounded by both the wanted bytes and the locked size, so it can't write past the
    // buffer.
    stream.Read(data, std::min(bytes, size));
    platform::UnlockSoundBuffer(buffer);
    return true;
}

// Starts a voice from its position; a lost buffer is restored and started once more.
bool StartVoice(platform::SoundBuffer voice, bool loop) {
    return platform::PlaySoundBuffer(voice, loop) ||
           (platform::RestoreSoundBuffer(voice) && platform::PlaySoundBuffer(voice, loop));
}

}  // namespace

SoundDevice* GetSoundDevice() { return sound_device; }

// A fourth-power curve from -10000 for silence to 0 for full volume: 0.5 gives (1 - 0.0625) *
// 10000 - 10000 = -625.
int32_t SoundVolumeToAttenuation(float volume) {
    double v = volume >= 0.0f ? std::min(double(volume), 1.0) : 0.0;  // not-a-number is silence
    double inverse = 1.0 - v;
    return int32_t((1.0 - inverse * inverse * inverse * inverse) * 10000.0 - 10000.0);
}

// Without memory for the record the object still exists but is never ready; the methods test for
// that.
Sound::Sound() {
    record = new (std::nothrow) SoundRecord;
    if (record) record->owner = this;
    EnsureSoundDevice();
    if (record) record->device = sound_device;
}

Sound::Sound(const char* fileName) : Sound() {
    if (record && fileName && sound_device && !sound_device->failed) Load(fileName);
}

Sound::~Sound() {
    if (!record) return;
    ReleaseVoices();
    delete[] record->name;
    delete record;
}

// voiceCount keeps its old value here, so the voices may not be walked again until Load has set
// state back to 0.
void Sound::ReleaseVoices() {
    if (!record->voices) return;
    for (int32_t i = 0; i < record->voiceCount; ++i) platform::ReleaseSoundBuffer(record->voices[i]);
    delete[] record->voices;
    record->voices = nullptr;
}

// Marks the sound not ready first and ready only as the last step, so an early return leaves it
// unusable rather than half loaded. The previous sound is gone even if the new one fails to load.
bool Sound::Load(const char* fileName) {
    if (!record || !fileName) return false;
    record->state = 1;
    record->playing = 0;
    record->paused = 0;
    record->savedPosition = 0;
    ReleaseVoices();
    delete[] record->name;
    record->name = CopyName(fileName);
    if (!record->device || record->device->failed) return false;

    // An archive member longer than the header and the largest buffer is refused before it
    // is read, as a missing file.
    lstream stream(fileName, LSTREAM_READ, LSTREAM_DEFAULT_PROTECTION, SOUND_FILE_MAX_BYTES);
    if (!stream.IsGood()) return false;
    // The file's real length bounds everything the header claims.
    stream.Seek(0, LSTREAM_SEEK_END);
    uint32_t length = stream.Tell();
    stream.Seek(0, LSTREAM_SEEK_SET);
    // Besides refusing short files, this keeps length - WAV_HEADER_SIZE below from wrapping
    // around.
    if (length < WAV_HEADER_SIZE) return false;
    uint8_t header[WAV_HEADER_SIZE] = {};
    stream.Read(header, WAV_HEADER_SIZE);
    // The position after the read shows whether the whole header was delivered.
    if (stream.Tell() != WAV_HEADER_SIZE) return false;
    if (!IsDataChunk(header + 36)) return false;

    platform::SoundFormat format;
    // A channel count of 0 becomes mono and anything above 2 becomes stereo.
    format.channels = ReadLE16(header + 22) > 1 ? 2 : 1;
    format.sampleRate = ReadLE32(header + 24);
    format.blockAlign = uint16_t(ReadLE16(header + 32));
    format.bitsPerSample = uint16_t(ReadLE16(header + 34));
    // A data size past the end of the file is cut to what the file holds.
    uint32_t dataSize = std::min(ReadLE32(header + 40), length - WAV_HEADER_SIZE);

    auto* voices = new (std::nothrow) platform::SoundBuffer[1]{};
    if (!voices) return false;
    voices[0] = platform::CreateSoundBuffer(record->device->device, format, dataSize);
    if (!voices[0]) {
        delete[] voices;
        return false;
    }
    // From here the record owns the array, so a failed fill is cleaned up through ReleaseVoices.
    record->voices = voices;
    record->voiceCount = 1;
    record->current = 0;
    record->frequency = int32_t(format.sampleRate);
    if (!FillBuffer(voices[0], stream, dataSize)) {
        ReleaseVoices();
        return false;
    }
    record->looping = 0;
    record->volume = 1.0f;
    record->pan = 0.0f;
    record->state = 0;
    return true;
}

bool Sound::IsReady() const { return record && record->state == 0; }

int32_t Sound::GetState() const { return record ? record->state : 1; }

void Sound::SendVolume(float volume) {
    int32_t attenuation = SoundVolumeToAttenuation(volume);
    for (int32_t i = 0; i < record->voiceCount; ++i) platform::SetSoundBufferVolume(record->voices[i], attenuation);
}

void Sound::SendPan() {
    for (int32_t i = 0; i < record->voiceCount; ++i)
        platform::SetSoundBufferPan(record->voices[i], int32_t(record->pan * 10000.0f));
}

// Rewinds as well as stops, because a voice starts from its current position.
void Sound::StopVoices() {
    SoundRecord& r = *record;
    r.playing = 0;
    r.paused = 0;
    r.savedPosition = 0;
    for (int32_t i = 0; i < r.voiceCount; ++i) {
        platform::StopSoundBuffer(r.voices[i]);
        platform::SetSoundBufferPosition(r.voices[i], 0);
    }
}

bool Sound::Play() {
    if (!IsReady()) return false;
    SoundRecord& r = *record;
    // A sound still playing starts again from the beginning.
    if (r.playing) StopVoices();
    // A voice that is still sounding is not reused: the next one is taken in rotation, or Play
    // fails when there is just one, as Load sets up.
    uint32_t status = platform::GetSoundBufferStatus(r.voices[r.current]);
    if (status & platform::SOUND_STATUS_PLAYING) {
        if (r.voiceCount == 1) return false;
        r.current = (r.current + 1) % r.voiceCount;
        platform::StopSoundBuffer(r.voices[r.current]);
        platform::SetSoundBufferPosition(r.voices[r.current], 0);
    } else if (status & platform::SOUND_STATUS_BUFFERLOST) {
        if (!platform::RestoreSoundBuffer(r.voices[r.current])) return false;
    }
    r.pan = std::clamp(r.pan, -1.0f, 1.0f);
    SendPan();

    // The voices are silenced before the start so that the steps below begin from zero. At volume
    // 0.5 those steps are 0, 0.05, 0.1 and so on up to 0.5.
    SendVolume(0.0f);
    if (!StartVoice(r.voices[r.current], r.looping != 0)) return false;
    // Brought up in steps so that a start never clicks in at full level.
    for (int i = 0; i <= 10; ++i) SendVolume(float(i) * r.volume / 10.0f);
    SendVolume(r.volume);
    r.playing = 1;
    r.paused = 0;
    r.savedPosition = 0;
    return true;
}

// Also ends a paused sound, since playing stays set during a pause; its saved position is dropped.
bool Sound::Stop() {
    if (!IsReady() || !record->playing) return false;
    StopVoices();
    return true;
}

// A sound that has run out is noticed only when this is called, which then clears playing.
bool Sound::IsPlaying() {
    if (!IsReady() || !record->playing) return false;
    for (int32_t i = 0; i < record->voiceCount; ++i)
        if (platform::GetSoundBufferStatus(record->voices[i]) & platform::SOUND_STATUS_PLAYING) return true;
    // A paused sound is silent but keeps its place for Resume.
    if (!record->paused) record->playing = 0;
    return false;
}

void Sound::SetLooping(bool loop) {
    if (!IsReady()) return;
    record->looping = loop ? 1 : 0;
    // The loop flag travels with the play call, so a running voice is played again to pass it on.
    // A paused sound gets it from Resume.
    if (record->playing && !record->paused) platform::PlaySoundBuffer(record->voices[record->current], loop);
}

bool Sound::Pause() {
    if (!IsReady()) return false;
    SoundRecord& r = *record;
    // Refusing a second pause keeps the saved position from being overwritten.
    if (r.paused || !r.playing) return false;
    for (int32_t i = 0; i < r.voiceCount; ++i)
        if (!(platform::GetSoundBufferStatus(r.voices[i]) & platform::SOUND_STATUS_PLAYING)) return false;
    for (int32_t i = 0; i < r.voiceCount; ++i) {
        // Muted before the stop, with the position read after it, so that the saved place is where
        // the voice really halted.
        platform::SetSoundBufferVolume(r.voices[i], platform::SOUND_VOLUME_MIN);
        platform::StopSoundBuffer(r.voices[i]);
        r.savedPosition = platform::GetSoundBufferPosition(r.voices[i]);
    }
    r.paused = 1;
    // Undoes the muting now, because Resume does not send the volume.
    SendVolume(r.volume);
    return true;
}

bool Sound::Resume() {
    if (!IsReady()) return false;
    SoundRecord& r = *record;
    if (!r.paused || !r.playing) return false;
    platform::SoundBuffer voice = r.voices[r.current];
    platform::SetSoundBufferPosition(voice, r.savedPosition);
    // On failure paused stays set, so Resume can be tried again.
    if (!StartVoice(voice, r.looping != 0)) return false;
    r.paused = 0;
    return true;
}

void Sound::SetVolume(float volume) {
    if (!IsReady()) return;
    // Not-a-number fails the comparison and becomes 0, silence.
    record->volume = volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f;
    SendVolume(record->volume);
}

void Sound::SetPan(float pan) {
    if (!IsReady()) return;
    // Not-a-number fails both comparisons and becomes 0, the centre; -3 becomes -1.
    record->pan = pan >= -1.0f ? std::min(pan, 1.0f) : (pan < -1.0f ? -1.0f : 0.0f);
    SendPan();
}

void Sound::SetFrequency(int32_t hz) {
    if (!IsReady()) return;
    // The clamped value is stored, so GetFrequency reports what was sent to the voices.
    record->frequency = std::clamp(hz, int32_t(platform::SOUND_FREQUENCY_MIN), int32_t(platform::SOUND_FREQUENCY_MAX));
    for (int32_t i = 0; i < record->voiceCount; ++i)
        platform::SetSoundBufferFrequency(record->voices[i], uint32_t(record->frequency));
}

bool Sound::GetLooping() const { return IsReady() && record->looping != 0; }

// 0 can mean muted or not ready; IsReady tells them apart.
float Sound::GetVolume() const { return IsReady() ? record->volume : 0.0f; }

int32_t Sound::GetFrequency() const { return IsReady() ? record->frequency : 0; }
