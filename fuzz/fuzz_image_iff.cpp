/*
 * Decodes the input as an IFF picture; a small one is then converted and scaled.
 */
#include "fuzz/fuzz_image_common.h"
#include "support/codecs/iff_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImageDecode(LoadIffMemory, data, size);
}
