// The PCM WAV files the launcher plays: a RIFF "WAVE" file with a "fmt " chunk of format 1
// (8 or 16 bits, one or two channels) and a "data" chunk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sound.h"

namespace launcher {

struct WavData {
    platform::SoundFormat format;
    std::vector<uint8_t> samples;
};

// False for anything else, for chunks the file does not hold and for empty sample data.
bool DecodeWav(const uint8_t* bytes, size_t size, WavData* wav);
bool ReadWavFile(const char* path, WavData* wav);

}  // namespace launcher
