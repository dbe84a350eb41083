// JPEG through libjpeg: colour and grey files read as PIXEL_RGB888 (blue, green, red),
// optionally reduced; every format written through 24 bits.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/image_codec.h"

enum JpegScaleMode : int32_t {
    JPEG_SCALE_FULL = 0,
    JPEG_SCALE_BUDGET = 1,   // reduce until the pixels fit budgetKilobytes
    JPEG_SCALE_PREVIEW = 2,  // one eighth, fast
};

// The options of Image::Load for a ".jpg" or ".jpeg" file; no options means the defaults.
struct JpegLoadOptions {
    uint32_t size = 20;  // must be 20
    int32_t scaleMode = JPEG_SCALE_FULL;
    int32_t budgetKilobytes = 0;   // for JPEG_SCALE_BUDGET; below 24 counts as 24
    int32_t scaleDenominator = 1;  // out: the reduction applied (1, 2, 4 or 8)
    uint32_t warnings = 0;         // out: library warnings of the last decode
};
static_assert(sizeof(JpegLoadOptions) == 20);

class JpegCodec : public ImageCodec {
public:
    JpegCodec() : ImageCodec(".jpg;.jpeg") {}
    bool Load(Image* image, const char* fileName, void* options) override;
    // Quality 100; images not in format 24 are written from a converted copy.
    bool Save(Image* image, const char* fileName, void* options) override;
};

// Decodes into `decode_result`.
bool DecodeJpegMemory(const char* fileName, JpegLoadOptions* options, const uint8_t* data, size_t size);
bool LoadJpegMemory(Image* image, JpegLoadOptions* options, const uint8_t* data, size_t size);
// Writes `pixels` (3 bytes each, blue, green, red, rows from the top) as a JPEG file.
bool EncodeJpegFile(const char* fileName, int32_t quality, const uint8_t* pixels, int32_t width, int32_t height);
