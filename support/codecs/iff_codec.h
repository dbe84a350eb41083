// IFF ILBM: indexed, extra half-brite, HAM6, HAM8 and 24-plane true colour; no writer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/image_codec.h"

class IffCodec : public ImageCodec {
public:
    IffCodec() : ImageCodec(".iff;.lbm;.ham;.ham8;.ilbm;.ehb") {}
    bool Load(Image* image, const char* fileName, void* options) override;
    bool Save(Image*, const char*, void*) override { return false; }
};

bool LoadIffMemory(Image* image, const uint8_t* data, size_t size);
