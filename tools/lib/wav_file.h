// WAV files with the canonical 44-byte RIFF header and 16-bit PCM samples.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace content {

struct WavHeader {
    int channels = 0;
    int sampleRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
    uint32_t dataSize = 0;
};

// Samples in -1..1, clipped, interleaved when `channels` is 2.
std::string EncodeWav(const std::vector<float>& samples, int sampleRate, int channels = 1);
// Reads the header the game's way (only the fields at 22-43; "data" compared without case).
// False when the file is shorter than the header, the identifier is not "data" or the data
// size runs past the end of the file.
bool DecodeWavHeader(std::string_view data, WavHeader& out);

}  // namespace content
