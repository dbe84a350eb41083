#include "support/memory_compression.h"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>

namespace {

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor per thread, made at its first unpack: it is a few kilobytes of tables
// and may not be shared between threads.
libdeflate_decompressor* ThreadDecompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

}  // namespace

int CompressWithLevel(uint8_t* destination, unsigned long* destinationLength, const uint8_t* source,
                      unsigned long sourceLength, int32_t mode) {
    int level = mode == 0 ? Z_DEFAULT_COMPRESSION : mode == 2 ? 1 : 9;
    z_stream stream{};
    int status = deflateInit2(&stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) return status;
    // One call with the finishing flush; the lengths are 32-bit at every caller.
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = uInt(sourceLength);
    stream.next_out = destination;
    stream.avail_out = uInt(*destinationLength);
    status = deflate(&stream, Z_FINISH);
    if (status == Z_STREAM_END) {
        *destinationLength = stream.total_out;
        return deflateEnd(&stream);
    }
    deflateEnd(&stream);
    return status == Z_OK ? Z_BUF_ERROR : status;
}

uint32_t PackBuffer(const uint8_t* source, uint8_t* destination, uint32_t sourceLength, int32_t mode) {
    if (!source || !destination) return 0;
    unsigned long packed = sourceLength;
    if (CompressWithLevel(destination, &packed, source, sourceLength, mode) != Z_OK) return 0;
    return uint32_t(packed);
}

uint32_t UnpackBuffer(const uint8_t* source, uint8_t* destination, uint32_t sourceLength, uint32_t destinationLength) {
    if (!source || !destination) return 0;
    // The whole stream and the whole destination are at hand, so the whole-buffer inflater
    // does the work: same zlib format, same checks (header, adler-32), much faster than the
    // streaming one.
    libdeflate_decompressor* decompressor = ThreadDecompressor();
    if (!decompressor) return 0;
    size_t produced = 0;
    if (libdeflate_zlib_decompress(decompressor, source, sourceLength, destination, destinationLength, &produced) !=
        LIBDEFLATE_SUCCESS)
        return 0;
    return uint32_t(produced);
}
