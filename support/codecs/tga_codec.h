// Targa: colour-mapped and true-colour images, raw or run-length (types 1, 2, 9, 10); no writer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/image_codec.h"

class TgaCodec : public ImageCodec {
public:
    TgaCodec() : ImageCodec(".tga") {}
    bool Load(Image* image, const char* fileName, void* options) override;
    bool Save(Image*, const char*, void*) override { return false; }
};

bool LoadTgaMemory(Image* image, const uint8_t* data, size_t size);
