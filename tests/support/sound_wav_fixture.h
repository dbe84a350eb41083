// WAV files written by the tests themselves, with a header that can be made to lie, and
// a helper that pulls the mix without a sound card.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "tools/lib/byte_writer.h"

struct WavSpec {
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    int32_t blockAlign = -1;      // -1: channels x bits / 8
    std::string dataId = "data";  // the chunk identifier at byte 36
    int64_t dataSize = -1;        // -1: the payload's size
};

// The canonical 44-byte header followed by the payload as given.
inline std::string MakeWav(const WavSpec& spec, const std::string& payload) {
    uint16_t align = spec.blockAlign >= 0 ? uint16_t(spec.blockAlign) : uint16_t(spec.channels * spec.bits / 8);
    uint32_t dataSize = spec.dataSize >= 0 ? uint32_t(spec.dataSize) : uint32_t(payload.size());
    content::ByteWriter w;
    w.Raw("RIFF");
    w.U32(uint32_t(36 + payload.size()));
    w.Raw("WAVEfmt ");
    w.U32(16);
    w.U16(1);
    w.U16(spec.channels);
    w.U32(spec.rate);
    w.U32(spec.rate * align);
    w.U16(align);
    w.U16(spec.bits);
    w.Raw(spec.dataId.substr(0, 4));
    w.U32(dataSize);
    w.Raw(payload);
    return w.Take();
}

inline std::string Samples16(const std::vector<int16_t>& samples) {
    content::ByteWriter w;
    for (int16_t v : samples) w.I16(v);
    return w.Take();
}

// Mono 16-bit: `frames` samples of one value.
inline std::string ConstantWav(int16_t value, size_t frames, uint32_t rate = 44100) {
    WavSpec spec;
    spec.rate = rate;
    return MakeWav(spec, Samples16(std::vector<int16_t>(frames, value)));
}

// Mono 16-bit: sample i holds (i + 1) x step, so a frame tells its own position.
inline std::string RampWav(size_t frames, int16_t step = 10) {
    std::vector<int16_t> v(frames);
    for (size_t i = 0; i < frames; ++i) v[i] = int16_t((i + 1) * step);
    return MakeWav(WavSpec{}, Samples16(v));
}

struct MixedFrames {
    std::vector<int16_t> left, right;
    // Frames up to the last one that is not silent.
    size_t Audible() const {
        size_t n = left.size();
        while (n > 0 && left[n - 1] == 0 && right[n - 1] == 0) --n;
        return n;
    }
};

inline MixedFrames Mix(uint32_t frames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    platform::MixSound(out.data(), frames);
    MixedFrames m;
    for (uint32_t i = 0; i < frames; ++i) {
        m.left.push_back(out[i * 2]);
        m.right.push_back(out[i * 2 + 1]);
    }
    return m;
}
