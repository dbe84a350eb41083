// PCX: one plane of 8-bit indices with the palette after the data, or three planes of red,
// green and blue; no writer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/image_codec.h"

class PcxCodec : public ImageCodec {
public:
    PcxCodec() : ImageCodec(".pcx") {}
    bool Load(Image* image, const char* fileName, void* options) override;
    bool Save(Image*, const char*, void*) override { return false; }
};

bool LoadPcxMemory(Image* image, const uint8_t* data, size_t size);
