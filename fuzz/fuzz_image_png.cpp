#include "fuzz/fuzz_image_common.h"
#include "support/codecs/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks plain, gamma-corrected or composited decoding.
    PngLoadOptions options;
    if (size > 0 && data[0] % 3 == 1) options.screenGamma = 2.2f;
    if (size > 0 && data[0] % 3 == 2) options.backgroundGreen = 0.5f;
    return FuzzImageDecode(
        [&options](Image* image, const uint8_t* d, size_t n) { return LoadPngMemory(image, &options, d, n); }, data,
        size);
}
