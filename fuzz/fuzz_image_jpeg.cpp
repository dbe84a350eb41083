/*
 * Decodes the input as a JPEG picture, with scale mode and budget drawn from the input itself.
 */
#include "fuzz/fuzz_image_common.h"
#include "support/codecs/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The last byte picks the reduction.
    JpegLoadOptions options;
    if (size > 0) {
        // A last byte of 200 gives mode 2 and a budget of 224; it stays part of the picture data.
        options.scaleMode = data[size - 1] % 3;
        options.budgetKilobytes = 24 + data[size - 1];
    }
    return FuzzImageDecode(
        [&options](Image* image, const uint8_t* d, size_t n) { return LoadJpegMemory(image, &options, d, n); }, data,
        size);
}
