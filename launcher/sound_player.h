// One WAV file at a time through the platform's mixer, as the launcher's music, hover and
// click sounds play: opened and started by Play, kept until the player is closed or
// replaced. A file that cannot be read or played stays silent.
#pragma once
#include <string>
#include <vector>

#include "platform/sound.h"
#include "platform/window.h"

namespace launcher {

class SoundPlayer {
public:
    explicit SoundPlayer(platform::Window window);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    void Play(const char* file);
    void Close();
    bool IsOpen() const { return buffer != nullptr; }
    platform::SoundBuffer Buffer() const { return buffer; }

private:
    platform::Window window;
    platform::SoundBuffer buffer = nullptr;  // null: no device open
};

// Tests see which files started playing; null (the default) records nothing.
void SetSoundTrace(std::vector<std::string>* trace);

}  // namespace launcher
