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
