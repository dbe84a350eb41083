// Portable pixmaps: "P3" and "P6" read, formats 8, 15, 16, 24 and 32 written as "P6".
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/image_codec.h"

class PpmCodec : public ImageCodec {
public:
    PpmCodec() : ImageCodec(".ppm") {}
    bool Load(Image* image, const char* fileName, void* options) override;
    bool Save(Image* image, const char* fileName, void* options) override;
};

bool LoadPpmMemory(Image* image, const uint8_t* data, size_t size);
