#include "fuzz/fuzz_image_common.h"
#include "support/codecs/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A prefix byte, not part of the picture, picks plain, gamma-corrected or composited
    // decoding: the picture's own first byte is always the signature's.
    if (size == 0) return 0;
    PngLoadOptions options;
    if (data[0] % 3 == 1) options.screenGamma = 2.2f;
    if (data[0] % 3 == 2) options.backgroundGreen = 0.5f;
    return FuzzImageDecode(
        [&options](Image* image, const uint8_t* d, size_t n) { return LoadPngMemory(image, &options, d, n); }, data + 1,
        size - 1);
}
