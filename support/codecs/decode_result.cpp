/*
 * Holds the one pending decode and hands its pixels to an image; a buffer nobody took is freed at
 * the next reset or at program exit.
 */
#include "support/codecs/decode_result.h"

#include "support/image.h"

DecodeResult decode_result;

namespace {
struct DecodeResultCleanup {
    ~DecodeResultCleanup() { ResetDecodeResult(); }
} decode_result_cleanup;
}  // namespace

void ResetDecodeResult() {
    FreeImageBuffer(decode_result.pixels);
    decode_result = DecodeResult{};
}

void TakeDecodeResult(Image* image) {
    image->FreeBuffers();
    image->width = decode_result.width;
    image->height = decode_result.height;
    image->pixelCount = decode_result.width * decode_result.height;
    image->format = decode_result.format;
    image->bytesPerPixel = decode_result.bytesPerPixel;
    image->pitch = image->width * image->bytesPerPixel;
    image->pixels = decode_result.pixels;
    // The image owns the buffer from here, so the next reset must not free it.
    decode_result.pixels = nullptr;
}
