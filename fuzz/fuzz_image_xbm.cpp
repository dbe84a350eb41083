/*
 * Decodes the input as an XBM picture; a small one is then converted and scaled.
 */
#include "fuzz/fuzz_image_common.h"
#include "support/codecs/x_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImageDecode(LoadXbmMemory, data, size);
}
