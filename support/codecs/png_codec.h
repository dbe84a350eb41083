// PNG through libpng: every colour type and depth read into PIXEL_GRAY8 (plain grey) or
// PIXEL_ARGB8888 (blue, green, red, alpha); no writer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/image_codec.h"

// The options of Image::Load for a ".png" file; no options means the defaults.
struct PngLoadOptions {
    uint32_t size = 24;       // must be 24
    float screenGamma = 0;    // display gamma; 0 means 1.7
    float backgroundRed = 0;  // 0..1; all three 0: no compositing over a background
    float backgroundGreen = 0;
    float backgroundBlue = 0;
    uint32_t warnings = 0;  // out: library warnings of the last decode
};
static_assert(sizeof(PngLoadOptions) == 24);

class PngCodec : public ImageCodec {
public:
    PngCodec() : ImageCodec(".png") {}
    bool Load(Image* image, const char* fileName, void* options) override;
    bool Save(Image*, const char*, void*) override { return false; }
};

// Decodes into `decode_result`.
bool DecodePngMemory(const char* fileName, PngLoadOptions* options, const uint8_t* data, size_t size);
// The most memory the last decode held at once: libpng's own and the picture's (the tests
// bound it for hostile files).
size_t PngDecodePeakBytes();
// Decodes into an image (the codec's work after the file is read).
bool LoadPngMemory(Image* image, PngLoadOptions* options, const uint8_t* data, size_t size);
