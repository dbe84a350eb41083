/*
 * Reads a whole WAV file into memory and walks its RIFF chunks until the samples are found,
 * returning the format and a copy of the sample bytes.
 */
#include "launcher/wav_file.h"

#include <cstring>

#include "platform/file_read.h"
#include "platform/sound.h"

namespace launcher {

namespace {

// Little-endian: the bytes 0x44 0xAC give 0xAC44, which is 44100.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The samples go into one sound buffer, which holds at most SOUND_BUFFER_MAX_BYTES; 64 KiB
// is left for the RIFF header and the chunks before the samples.
constexpr size_t MAX_FILE_BYTES = size_t(platform::SOUND_BUFFER_MAX_BYTES) + 65536;

}  // namespace

bool DecodeWav(const uint8_t* bytes, size_t size, WavData* wav) {
    if (!bytes || !wav || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= size) {
        const uint8_t* chunk = bytes + at;
        uint32_t length = U32(chunk + 4);
        size_t body = at + 8;
        // The loop condition keeps body within size, so the subtraction cannot wrap, while body +
        // length might with a 32-bit size_t.
        if (length > size - body) return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Sixteen bytes cover the last field read, which ends at chunk + 24.
            if (length < 16 || U16(chunk + 8) != 1) return false;
            wav->format.channels = U16(chunk + 10);
            wav->format.sampleRate = U32(chunk + 12);
            wav->format.blockAlign = U16(chunk + 20);
            wav->format.bitsPerSample = U16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format chunk must come first, since the walk ends at the samples.
            if (!haveFormat || length == 0) return false;
            wav->samples.assign(bytes + body, bytes + body + length);
            return true;
        }
        // A length of 5 moves on by 6; stepping past the end of the file just ends the loop.
        at = body + length + (length & 1);  // chunks are padded to even sizes
    }
    return false;
}

bool ReadWavFile(const char* path, WavData* wav) {
    if (!path || !*path) return false;
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileBytes(path, MAX_FILE_BYTES, &bytes)) return false;
    return DecodeWav(bytes.data(), bytes.size(), wav);
}

}  // namespace launcher
