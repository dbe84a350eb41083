/*
 * Plays one WAV file through a platform sound buffer that the player owns; the buffer pointer
 * alone tells whether it is open, and each new Play releases the previous sound first.
 */
#include "launcher/sound_player.h"

#include <algorithm>
#include <cstring>

#include "launcher/wav_file.h"

namespace launcher {

namespace {
std::vector<std::string>* sound_trace = nullptr;
}

void SetSoundTrace(std::vector<std::string>* trace) { sound_trace = trace; }

SoundPlayer::SoundPlayer(platform::Window window) : window(window) {}

SoundPlayer::~SoundPlayer() { Close(); }

void SoundPlayer::Play(const char* file) {
    Close();
    WavData wav;
    if (!ReadWavFile(file, &wav)) return;
    platform::SoundDevice device = platform::OpenSoundDevice();
    if (!device) return;
    platform::SetSoundCooperativeLevel(device, window);
    buffer = platform::CreateSoundBuffer(device, wav.format, uint32_t(wav.samples.size()));
    if (!buffer) return;
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
    if (platform::LockSoundBuffer(buffer, &data, &bytes)) {
        // The smaller of the two sizes bounds the copy, so neither the locked memory nor the
        // samples are overrun.
        std::memcpy(data, wav.samples.data(), std::min<size_t>(bytes, wav.samples.size()));
        platform::UnlockSoundBuffer(buffer);
    }
    // A play that fails closes the device again.
    if (!platform::PlaySoundBuffer(buffer, false)) {
        Close();
        return;
    }
    if (sound_trace) sound_trace->push_back(file);
}

void SoundPlayer::Close() {
    // Makes closing twice harmless, as when the destructor follows a failed Play.
    if (!buffer) return;
    platform::ReleaseSoundBuffer(buffer);
    buffer = nullptr;
}

}  // namespace launcher
