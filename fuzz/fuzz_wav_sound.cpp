// The game's WAV loader with the mixer over arbitrary bytes: the file is loaded as a sound
// (the header's format and data size against what the file holds), then played once and
// looped at several volumes, pans and frequencies while the mixer pulls its output.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sound.h"
#include "support/app_window.h"
#include "support/sound.h"

namespace {
const std::string& InputPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fuzz_wav_" + std::to_string(getpid()) + ".wav")).string();
    return path;
}

void Mix(uint32_t frames) {
    static int16_t out[2 * 2048];
    platform::MixSound(out, frames);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        // No sound card: SDL's silent driver, and the mixer pulled here rather than by it.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::HoldSoundOutput(true);
        return true;
    }();
    (void)ready;
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        Sound sound(InputPath().c_str());
        // The sound device's hidden windows go at exit, as the game's shut-down takes them
        // (registered once they exist, so before the window list itself goes).
        static const bool windowsGoAtExit = std::atexit(DestroyUtilityWindows) == 0;
        (void)windowsGoAtExit;
        platform::HoldSoundOutput(true);
        if (sound.IsReady()) {
            sound.Play();
            Mix(512);
            sound.SetVolume(0.5f);
            sound.SetPan(-0.7f);
            sound.SetFrequency(data[size / 2] * 400 + 100);
            Mix(2048);
            sound.Pause();
            Mix(64);
            sound.Resume();
            sound.SetLooping(true);
            sound.SetFrequency(99000);
            sound.Play();
            Mix(2048);
            sound.SetPan(1.0f);
            sound.SetVolume(1.0f);
            Mix(1024);
            sound.IsPlaying();
            sound.Stop();
            Mix(16);
        }
    }
    std::remove(InputPath().c_str());
    return 0;
}
