#include "support/codecs/iff_codec.h"

#include <cstring>
#include <memory>
#include <new>

#include "support/codecs/codec_io.h"
#include "support/image.h"

namespace {

constexpr uint32_t CAMG_EHB = 0x80;
constexpr uint32_t CAMG_HAM = 0x800;

enum class Kind { Indexed, HalfBrite, Ham6, Ham8, TrueColour };

// Byte-run 1: n < 128 copies n + 1 literals, 128 is skipped, n > 128 repeats the next byte
// 257 - n times. Stops at the end of `out` or of the data; returns the bytes written.
size_t UnpackByteRun(const uint8_t* src, size_t size, uint8_t* out, size_t outSize) {
    size_t pos = 0, n = 0;
    while (n < outSize && pos < size) {
        uint32_t control = src[pos++];
        if (control < 128) {
            for (uint32_t i = 0; i <= control && n < outSize && pos < size; ++i) out[n++] = src[pos++];
        } else if (control > 128) {
            if (pos >= size) break;
            uint8_t value = src[pos++];
            for (uint32_t i = 0; i < 257 - control && n < outSize; ++i) out[n++] = value;
        }
    }
    return n;
}

// The most a body of `size` bytes can give: a run of two bytes gives 128.
size_t MostUnpacked(size_t size, uint32_t compression) { return compression == 1 ? size / 2 * 128 : size; }

}  // namespace

bool LoadIffMemory(Image* image, const uint8_t* data, size_t size) {
    if (!image || !data || size < 12) return false;
    if (std::memcmp(data, "FORM", 4) != 0 || std::memcmp(data + 8, "ILBM", 4) != 0) return false;
    const uint8_t* header = nullptr;
    const uint8_t* body = nullptr;
    size_t bodySize = 0;
    uint8_t palette[768] = {};
    size_t paletteEntries = 0;
    uint32_t mode = 0;
    bool hasPalette = false;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const uint8_t* id = data + pos;
        size_t length = ReadBE32(data + pos + 4);
        pos += 8;
        // A chunk never reaches past the file.
        if (length > size - pos) length = size - pos;
        const uint8_t* chunk = data + pos;
        if (std::memcmp(id, "BMHD", 4) == 0) {
            if (length < 11) return false;
            header = chunk;
        } else if (std::memcmp(id, "CMAP", 4) == 0) {
            paletteEntries = length / 3 > 256 ? 256 : length / 3;
            std::memcpy(palette, chunk, paletteEntries * 3);
            hasPalette = true;
        } else if (std::memcmp(id, "CAMG", 4) == 0) {
            if (length >= 4) mode = ReadBE32(chunk);
        } else if (std::memcmp(id, "BODY", 4) == 0) {
            body = chunk;
            bodySize = length;
            break;
        }
        pos += length + (length & 1);
    }
    if (!header || !body) return false;

    const int32_t width = int32_t(ReadBE16(header)), height = int32_t(ReadBE16(header + 2));
    const uint32_t planes = header[8], masking = header[9], compression = header[10];
    for (size_t i = 0; i < paletteEntries * 3; ++i) palette[i] = uint8_t((palette[i] >> 4) * 17);

    Kind kind;
    if (planes == 24)
        kind = Kind::TrueColour;
    else if (planes == 8 && (mode & CAMG_HAM))
        kind = Kind::Ham8;
    else if (planes > 5 && (mode & CAMG_EHB))
        kind = Kind::HalfBrite;
    else if (planes > 5 && (mode & CAMG_HAM))
        kind = Kind::Ham6;
    else
        kind = Kind::Indexed;
    // Indices of more than 8 planes would pass the palette.
    if (planes == 0 || (planes > 8 && kind != Kind::TrueColour)) return false;
    if (kind == Kind::HalfBrite)
        for (int i = 0; i < 32; ++i)
            for (int c = 0; c < 3; ++c) palette[(32 + i) * 3 + c] = uint8_t(palette[i * 3 + c] >> 1);

    const bool indexedOut = kind == Kind::Indexed || kind == Kind::HalfBrite;

    // A mask plane (masking 1) follows the colour planes of each row and is not shown.
    const size_t rowPlanes = planes + (masking == 1 ? 1 : 0);
    const size_t planeBytes = ((size_t(width) + 15) / 16) * 2;
    const size_t rowBytes = planeBytes * rowPlanes;
    const size_t bodyBytes = rowBytes * size_t(height);
    if (int64_t(bodyBytes) > IMAGE_MAX_BYTES) return false;
    // Decoding stops where the body's data does, and a body that cannot fill the declared
    // image fails the load before the image is allocated: a few bytes declaring a huge
    // picture must not cost its whole size in memory and time.
    if (bodyBytes == 0 || MostUnpacked(bodySize, compression) < bodyBytes) return false;
    std::unique_ptr<uint8_t[]> unpacked(new (std::nothrow) uint8_t[bodyBytes]);
    if (!unpacked) return false;
    size_t filled = bodyBytes;
    if (compression == 1)
        filled = UnpackByteRun(body, bodySize, unpacked.get(), bodyBytes);
    else
        std::memcpy(unpacked.get(), body, bodyBytes);
    if (filled < bodyBytes) return false;
    if (image->Allocate(width, height, indexedOut ? PIXEL_INDEXED8 : PIXEL_RGB888) != IMAGE_OK) return false;

    if (indexedOut) std::memcpy(image->palette, palette, sizeof palette);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = unpacked.get() + size_t(y) * rowBytes;
        uint8_t* out = image->pixels + size_t(y) * size_t(image->pitch);
        // HAM rows start from palette entry 0 (black without a palette).
        uint32_t r = hasPalette ? palette[0] : 0, g = hasPalette ? palette[1] : 0, b = hasPalette ? palette[2] : 0;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t index = 0;
            const size_t byte = size_t(x) / 8;
            const uint32_t bit = 7 - uint32_t(x) % 8;
            for (uint32_t p = 0; p < planes; ++p) index |= uint32_t((row[p * planeBytes + byte] >> bit) & 1) << p;
            if (indexedOut) {
                out[x] = uint8_t(index);
                continue;
            }
            if (kind == Kind::TrueColour) {
                r = index & 0xFF;
                g = (index >> 8) & 0xFF;
                b = index >> 16;
            } else if (kind == Kind::Ham6) {
                uint32_t value = index & 15;
                switch ((index >> 4) & 3) {
                    case 0:
                        r = palette[value * 3];
                        g = palette[value * 3 + 1];
                        b = palette[value * 3 + 2];
                        break;
                    case 1: b = value * 17; break;
                    case 2: r = value * 17; break;
                    default: g = value * 17; break;
                }
            } else {
                uint32_t value = index & 63;
                switch ((index >> 6) & 3) {
                    case 0:
                        r = palette[value * 3];
                        g = palette[value * 3 + 1];
                        b = palette[value * 3 + 2];
                        break;
                    case 1: b = (value << 2) | (b & 3); break;
                    case 2: r = (value << 2) | (r & 3); break;
                    default: g = (value << 2) | (g & 3); break;
                }
            }
            out[x * 3] = uint8_t(b);
            out[x * 3 + 1] = uint8_t(g);
            out[x * 3 + 2] = uint8_t(r);
        }
    }
    return true;
}

bool IffCodec::Load(Image* image, const char* fileName, void*) { return LoadWholeFile(image, fileName, LoadIffMemory); }
