// Windows bitmaps: 1, 4, 8, 16, 24 and 32 bits read; formats 8, 15, 16, 24 and 32 written.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/image_codec.h"

class BmpCodec : public ImageCodec {
public:
    BmpCodec() : ImageCodec(".bmp") {}
    bool Load(Image* image, const char* fileName, void* options) override;
    bool Save(Image* image, const char* fileName, void* options) override;
};

// Decodes a whole bitmap file held in memory.
bool LoadBmpMemory(Image* image, const uint8_t* data, size_t size);
