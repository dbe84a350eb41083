#include "support/codecs/tga_codec.h"

#include <cstring>

#include "support/codecs/codec_io.h"
#include "support/image.h"

bool LoadTgaMemory(Image* image, const uint8_t* data, size_t size) {
    if (!image || !data || size < 18) return false;
    const uint32_t idLength = data[0], mapType = data[1], type = data[2];
    const uint32_t mapLength = ReadLE16(data + 5), mapEntryBits = data[7];
    const int32_t width = int32_t(ReadLE16(data + 12)), height = int32_t(ReadLE16(data + 14));
    const uint32_t depth = data[16], descriptor = data[17];
    if (type != 1 && type != 2 && type != 9 && type != 10) return false;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
    if (mapType > 1) return false;
    const bool mapped = type == 1 || type == 9;
    // Indices of more than 8 bits could not address a 256-entry palette.
    if (mapped && (mapEntryBits != 24 || mapLength > 256 || depth != 8)) return false;

    size_t pos = 18 + idLength;
    int32_t format = depth == 16  ? PIXEL_ARGB1555
                     : depth == 8 ? (mapped ? PIXEL_INDEXED8 : PIXEL_GRAY8)
                                  : int32_t(depth);
    // Every pixel must be in the file before the image is allocated: stored as it is, or
    // packed at best 128 pixels to a packet of a header byte and one pixel.
    const size_t pixelsAt = pos + (mapped || mapType == 1 ? size_t(mapLength) * ((mapEntryBits + 7) / 8) : 0);
    const uint64_t pixelBytes = uint64_t(width) * uint64_t(height) * (depth / 8);
    const size_t rest = pixelsAt < size ? size - pixelsAt : 0;
    if (type == 1 || type == 2 ? !CanFill(rest, pixelBytes)
                               : !CanFill(rest, pixelBytes / (depth / 8) * (depth / 8 + 1), 128))
        return false;
    if (image->Allocate(width, height, format) != IMAGE_OK) return false;
    if (mapped) {
        for (uint32_t i = 0; i < mapLength; ++i, pos += 3) {
            if (pos + 3 > size) return false;
            image->palette[i * 3] = data[pos + 2];
            image->palette[i * 3 + 1] = data[pos + 1];
            image->palette[i * 3 + 2] = data[pos];
        }
    } else if (mapType == 1) {
        pos += size_t(mapLength) * ((mapEntryBits + 7) / 8);
    }

    const size_t bpp = depth / 8;
    const size_t rowBytes = size_t(width) * bpp;
    const size_t rows = size_t(height);
    const bool topDown = (descriptor & 0x20) != 0;
    // Stored row r is image row r, or counted from the bottom unless top-down.
    auto row = [&](size_t r) { return image->pixels + (topDown ? r : rows - 1 - r) * rowBytes; };
    if (type == 1 || type == 2) {
        for (size_t r = 0; r < rows && pos < size; ++r, pos += rowBytes) {
            size_t have = size - pos < rowBytes ? (size - pos) / bpp * bpp : rowBytes;
            std::memcpy(row(r), data + pos, have);
        }
        return true;
    }
    // Run-length packets may run from one row into the next but stop at the image's end.
    size_t r = 0, column = 0;
    uint8_t* out = row(0);
    auto advance = [&]() {
        out += bpp;
        if (++column == size_t(width)) {
            column = 0;
            if (++r < rows) out = row(r);
        }
    };
    while (r < rows && pos < size) {
        uint32_t header = data[pos++];
        size_t count = (header & 0x7F) + 1;
        if (header & 0x80) {
            if (pos + bpp > size) break;
            const uint8_t* pixel = data + pos;
            for (size_t i = 0; i < count && r < rows; ++i, advance()) std::memcpy(out, pixel, bpp);
            pos += bpp;
        } else {
            for (size_t i = 0; i < count && r < rows && pos + bpp <= size; ++i, pos += bpp, advance())
                std::memcpy(out, data + pos, bpp);
        }
    }
    return true;
}

bool TgaCodec::Load(Image* image, const char* fileName, void*) { return LoadWholeFile(image, fileName, LoadTgaMemory); }
