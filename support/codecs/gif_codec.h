// GIF: the last image of a file as PIXEL_INDEXED8 with its colour table, decoded by the
// library's own LZW decoder; no writer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/image_codec.h"

class Image;

class GifCodec : public ImageCodec {
public:
    GifCodec() : ImageCodec(".gif") {}
    bool Load(Image* image, const char* fileName, void* options) override;
    bool Save(Image*, const char*, void*) override { return false; }
};

// The bytes of a GIF file being walked; reads past the end fail.
struct GifReader {
    const uint8_t* data;
    size_t size;
    size_t position = 0;

    bool Byte(uint8_t* out) {
        if (position >= size) return false;
        *out = data[position++];
        return true;
    }
    // A little-endian 16-bit value; 0 on a read failure.
    uint32_t Word() {
        uint8_t lo, hi;
        if (!Byte(&lo) || !Byte(&hi)) return 0;
        return uint32_t(lo) | uint32_t(hi) << 8;
    }
    // A data sub-block into `block`: its length, 0 for the terminating block or a failure.
    uint32_t SubBlock(uint8_t* block);
};

bool LoadGifMemory(Image* image, const uint8_t* data, size_t size);
// Fills the image's pixelCount pixels from the LZW stream at the reader's position; true
// only when every pixel was decoded (the rest are 0).
bool DecodeGifLzw(Image* image, GifReader* reader);
