// Sun raster files: depths 1, 8, 24 and 32 read (raw or run-length); formats 8, 9 and 24
// written, others through 24.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/image_codec.h"

class RasCodec : public ImageCodec {
public:
    RasCodec() : ImageCodec(".ras;.sun") {}
    bool Load(Image* image, const char* fileName, void* options) override;
    bool Save(Image* image, const char* fileName, void* options) override;
};

bool LoadRasMemory(Image* image, const uint8_t* data, size_t size);
