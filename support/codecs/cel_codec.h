// KiSS cells: 4- and 8-bit cells read as PIXEL_GRAY8; 8-bit grey cells written.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/image_codec.h"

class CelCodec : public ImageCodec {
public:
    CelCodec() : ImageCodec(".cel") {}
    bool Load(Image* image, const char* fileName, void* options) override;
    bool Save(Image* image, const char* fileName, void* options) override;
};

bool LoadCelMemory(Image* image, const uint8_t* data, size_t size);
