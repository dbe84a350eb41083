#include "support/codecs/ppm_codec.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "support/codecs/codec_io.h"
#include "support/image.h"

namespace {

constexpr size_t TOKEN_BUFFER = 256;

// Splits the header (and the samples of "P3") into tokens; bytes below 33 separate them
// and a token starting with '#' runs to the end of its line. Longer tokens are cut to
// the buffer.
class Tokenizer {
public:
    Tokenizer(const uint8_t* data, size_t size) : data(data), size(size) {}

    bool Next() {
        for (;;) {
            while (pos < size && data[pos] < 33) ++pos;
            if (pos >= size) return false;
            if (data[pos] == '#') {
                while (pos < size && data[pos] >= 32) ++pos;
                continue;
            }
            length = 0;
            while (pos < size && data[pos] >= 33) {
                if (length < TOKEN_BUFFER - 1) token[length++] = char(data[pos]);
                ++pos;
            }
            token[length] = 0;
            return true;
        }
    }

    // The decimal value of the token, clamped to the int32 range; `negative` tells a
    // leading minus.
    int64_t Value(bool* negative = nullptr) const {
        size_t i = 0;
        bool minus = false;
        if (token[0] == '-' || token[0] == '+') {
            minus = token[0] == '-';
            i = 1;
        }
        int64_t v = 0;
        for (; i < length && token[i] >= '0' && token[i] <= '9'; ++i) {
            v = v * 10 + (token[i] - '0');
            if (v > INT32_MAX) v = INT32_MAX;
        }
        if (negative) *negative = minus && v != 0;
        return minus ? -v : v;
    }

    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    char token[TOKEN_BUFFER] = {};
    size_t length = 0;
};

}  // namespace

bool LoadPpmMemory(Image* image, const uint8_t* data, size_t size) {
    if (!image || !data) return false;
    Tokenizer tokens(data, size);
    if (!tokens.Next()) return false;
    bool plain;
    if (std::strcmp(tokens.token, "P3") == 0)
        plain = true;
    else if (std::strcmp(tokens.token, "P6") == 0)
        plain = false;
    else
        return false;
    int64_t header[3];
    for (int64_t& value : header) {
        if (!tokens.Next()) return false;
        value = tokens.Value();
        if (value < 1) return false;
    }
    const int64_t maximum = header[2];
    // The samples are the data the file must bring before the image is allocated
    // (CanHalfFill): "P6" gives a byte for each, "P3" at least a digit and a separator (the
    // last needs no separator). Pixels a shorter file lacks stay zero.
    const uint64_t pictureBytes = PictureBytes(uint64_t(header[0]), uint64_t(header[1]), 3);
    const uint64_t samples = pictureBytes;
    const size_t rest = size - tokens.pos;
    if (plain ? !CanHalfFill(rest, samples * 2 - 1, pictureBytes)
              : !CanHalfFill(rest ? rest - 1 : 0, samples, pictureBytes))
        return false;
    if (image->Allocate(int32_t(header[0]), int32_t(header[1]), PIXEL_RGB888) != IMAGE_OK) return false;
    const int64_t scale = maximum == 255 ? 0 : 65280 / maximum;
    auto sample = [&](int64_t value) -> uint8_t {
        if (scale) value = (scale * value) >> 8;
        return uint8_t(value > 255 ? 255 : value);
    };
    const size_t total = size_t(image->pixelCount) * 3;
    // The file gives red, green, blue; the image keeps blue, green, red.
    auto put = [&](size_t index, uint8_t value) { image->pixels[index - 2 * (index % 3) + 2] = value; };
    if (plain) {
        for (size_t n = 0; n < total && tokens.Next();) {
            bool negative = false;
            int64_t v = tokens.Value(&negative);
            if (negative) continue;
            put(n++, sample(v));
        }
    } else {
        size_t start = tokens.pos + 1;  // the single separator after the maximum
        for (size_t n = 0; n < total && start + n < size; ++n) put(n, sample(data[start + n]));
    }
    return true;
}

bool PpmCodec::Load(Image* image, const char* fileName, void*) { return LoadWholeFile(image, fileName, LoadPpmMemory); }

bool PpmCodec::Save(Image* image, const char* fileName, void*) {
    if (!image || !fileName || !image->IsUsable() || !image->pixels) return false;
    const int32_t format = image->format;
    bool accepted = (format == PIXEL_INDEXED8 && image->palette) || format == PIXEL_ARGB1555 ||
                    format == PIXEL_RGB565 || format == PIXEL_RGB888 || format == PIXEL_ARGB8888;
    if (!accepted) return false;
    std::unique_ptr<Image> converted;
    const Image* source = ImageInFormat(image, PIXEL_RGB888, converted);
    if (!source) return false;
    ByteWriter out;
    char header[64];
    std::snprintf(header, sizeof header, "P6\n# KESTO PPM\n%d %d\n255\n", source->width, source->height);
    out.Text(header);
    size_t count = size_t(source->width) * size_t(source->height);
    out.bytes.reserve(out.bytes.size() + count * 3);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = source->pixels + i * 3;
        out.U8(p[2]);
        out.U8(p[1]);
        out.U8(p[0]);
    }
    return WriteImageFile(fileName, out.bytes);
}
