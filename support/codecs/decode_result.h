// What the last library decode produced; the codec takes the pixels right after the decode.
#pragma once
#include <cstdint>

class Image;

struct DecodeResult {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    int32_t bytesPerPixel = 0;
    uint8_t* pixels = nullptr;  // an image buffer (AllocateImageBuffer); whoever takes it clears this
    uint32_t warnings = 0;
    int32_t scaleDenominator = 1;
};

// One decode at a time, on the main thread. A buffer left here is freed by the next decode.
extern DecodeResult decode_result;

// Frees an untaken buffer and clears the fields.
void ResetDecodeResult();
// Gives the decoded pixels to `image` in place of its buffers (no palette) with the size and
// format fields of the decode.
void TakeDecodeResult(Image* image);
