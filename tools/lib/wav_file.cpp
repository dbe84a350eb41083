/*
 * Writes float samples as 16-bit PCM behind a 44-byte header, and reads such a header back by
 * fixed offsets.
 */
#include "tools/lib/wav_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "tools/lib/byte_writer.h"

namespace content {

std::string EncodeWav(const std::vector<float>& samples, int sampleRate, int channels) {
    uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    ByteWriter w;
    w.Raw("RIFF");
    // Counts what follows this field: 44 - 8 = 36 header bytes plus the samples.
    w.U32(36 + dataSize);
    w.Raw("WAVE");
    w.Raw("fmt ");
    w.U32(16);
    w.U16(1);  // PCM
    w.U16(static_cast<uint16_t>(channels));
    w.U32(static_cast<uint32_t>(sampleRate));
    w.U32(static_cast<uint32_t>(sampleRate * channels * 2));
    w.U16(static_cast<uint16_t>(channels * 2));
    w.U16(16);
    w.Raw("data");
    w.U32(dataSize);
    for (float s : samples) {
        float c = std::clamp(s, -1.0f, 1.0f);
        // Scaling by 32767 keeps 1.0 within int16_t; -1.0 becomes -32767.
        w.I16(static_cast<int16_t>(std::lround(c * 32767.0f)));
    }
    return w.Take();
}

bool DecodeWavHeader(std::string_view data, WavHeader& out) {
    if (data.size() < 44) return false;
    ByteReader r(data);
    r.Skip(22);
    out.channels = r.U16();
    out.sampleRate = static_cast<int>(r.U32());
    r.Skip(4);
    out.blockAlign = r.U16();
    out.bitsPerSample = r.U16();
    std::string id;
    for (int i = 0; i < 4; ++i) id += static_cast<char>(std::tolower(static_cast<unsigned char>(r.U8())));
    out.dataSize = r.U32();
    // The length check at the top keeps the subtraction from wrapping. The fields of out are
    // filled even when this returns false.
    return id == "data" && out.dataSize <= data.size() - 44;
}

}  // namespace content
