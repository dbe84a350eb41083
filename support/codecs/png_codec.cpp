#include "support/codecs/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "support/codecs/codec_io.h"
#include "support/codecs/decode_result.h"
#include "support/image.h"

namespace {

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
    uint32_t warnings;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) png_error(png, "read error");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

void CountWarning(png_structp png, png_const_charp) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source) ++source->warnings;
}

// Fatal errors return to the decode's entry without printing.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// What libpng may allocate for one chunk's data, compressed text or colour profile: more than
// any picture of the game needs. Ancillary chunks past it are dropped with a warning.
constexpr png_alloc_size_t CHUNK_BYTES_MAX = png_alloc_size_t(1) << 20;
// Ancillary chunks (texts, unknown chunks) kept of one file.
constexpr png_uint_32 CHUNKS_KEPT_MAX = 128;
// The widest and tallest picture read (libpng's own default limits).
constexpr png_uint_32 SIDE_MAX = 1000000;
// Deflate gives at most 1032 bytes for one byte of its stream (a 258-byte match in two bits).
constexpr uint64_t INFLATE_RATIO_MAX = 1032;

uint32_t ReadBigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The chunks from the signature to IEND, walked before libpng sees the file: every chunk's
// length within what follows it in the file, and a picture no larger than its image data
// can inflate to. libpng allocates a chunk's length before it reads the data (a length
// over its limit is only a warning for an ancillary chunk), and the codec allocates the
// picture before the data is read; a file refused here would fail in libpng all the same,
// at a short read or for want of image data, only after the allocation.
bool ChunksFit(const uint8_t* data, size_t size) {
    size_t at = 8;
    uint64_t imageData = 0;
    uint64_t pictureBytes = 0;
    bool header = false;
    for (;;) {
        if (size - at < 8) return false;
        const uint32_t length = ReadBigEndian32(data + at);
        const uint8_t* type = data + at + 4;
        if (length > PNG_UINT_31_MAX || size - at - 8 < uint64_t(length) + 4) return false;
        const uint8_t* body = data + at + 8;
        if (!header) {
            // The first chunk is the header: 13 bytes with the sides, depth and colour type.
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
            const uint64_t width = ReadBigEndian32(body), height = ReadBigEndian32(body + 4);
            if (width < 1 || height < 1 || width > SIDE_MAX || height > SIDE_MAX) return false;
            const uint8_t colourType = body[9];
            const uint64_t channels = colourType == PNG_COLOR_TYPE_RGB          ? 3
                                      : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                      : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                                                                : 1;
            // The least the image data inflates to: the samples alone, without filter bytes.
            pictureBytes = width * height * channels * body[8] / 8;
            header = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            imageData += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            // Deflate's stream header and block headers give a little more.
            return pictureBytes <= imageData * INFLATE_RATIO_MAX + 1024;
        }
        at += 12 + size_t(length);
    }
}

// libpng's own allocations, counted: the most held at once during the last decode.
struct AllocationTally {
    size_t held = 0;
    size_t peak = 0;
    void Add(size_t bytes) {
        held += bytes;
        if (held > peak) peak = held;
    }
};
AllocationTally png_tally;

// Each block carries its size in front, for the tally.
constexpr size_t BLOCK_HEADER = alignof(std::max_align_t);

png_voidp CountedMalloc(png_structp, png_alloc_size_t bytes) {
    if (bytes > SIZE_MAX - BLOCK_HEADER) return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(bytes + BLOCK_HEADER));
    if (!block) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    png_tally.Add(bytes);
    return block + BLOCK_HEADER;
}

void CountedFree(png_structp, png_voidp pointer) {
    if (!pointer) return;
    uint8_t* block = static_cast<uint8_t*>(pointer) - BLOCK_HEADER;
    size_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    png_tally.held -= bytes;
    std::free(block);
}

// Everything the decode allocates, so that a fatal error can free it from one place.
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_bytep* rows = nullptr;
    uint8_t* pixels = nullptr;
    ~PngDecode() {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        delete[] rows;
        FreeImageBuffer(pixels);
    }
};

// The libpng part; kept free of objects with destructors because of the long jump.
bool Decode(PngDecode* d, PngSource* source, const PngLoadOptions* options) {
    if (setjmp(png_jmpbuf(d->png))) return false;
    png_set_read_fn(d->png, source, ReadFromMemory);
    png_read_info(d->png, d->info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0;
    png_get_IHDR(d->png, d->info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    const bool transparency = png_get_valid(d->png, d->info, PNG_INFO_tRNS) != 0;

    if (depth == 16) png_set_strip_16(d->png);
    if (depth < 8) png_set_packing(d->png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d->png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(d->png);
    if (transparency) png_set_tRNS_to_alpha(d->png);
    if (options->backgroundRed != 0 || options->backgroundGreen != 0 || options->backgroundBlue != 0) {
        // libpng takes the colour at the file's depth (16-bit colours are cut to 8 bits
        // with the samples).
        const float scale = depth == 16 ? 65535.0f : 255.0f;
        png_color_16 background{};
        background.red = png_uint_16(Clamp01(options->backgroundRed) * scale);
        background.green = png_uint_16(Clamp01(options->backgroundGreen) * scale);
        background.blue = png_uint_16(Clamp01(options->backgroundBlue) * scale);
        background.gray = background.green;
        png_set_background(d->png, &background, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
    double fileGamma = 0.45;
    if (!png_get_gAMA(d->png, d->info, &fileGamma)) fileGamma = 0.45;
    png_set_gamma(d->png, options->screenGamma != 0 ? options->screenGamma : 1.7, fileGamma);
    png_set_bgr(d->png);
    png_set_swap(d->png);
    // Plain grey stays one byte per pixel; everything else becomes blue, green, red and
    // alpha (alpha in the last byte, a filler of 255 where the file has none).
    const bool plainGrey = colourType == PNG_COLOR_TYPE_GRAY && !transparency;
    if (!plainGrey) {
        if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(d->png);
        png_set_filler(d->png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(d->png);
    png_read_update_info(d->png, d->info);

    const int32_t bpp = plainGrey ? 1 : 4;
    if (width < 1 || height < 1 || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) return false;
    if (int64_t(width) * height > IMAGE_MAX_BYTES / bpp) return false;
    if (png_get_rowbytes(d->png, d->info) != size_t(width) * bpp) return false;
    png_tally.Add(size_t(width) * height * bpp + sizeof(png_bytep) * height);
    d->pixels = AllocateImageBuffer(size_t(width) * height * bpp, true);
    d->rows = new (std::nothrow) png_bytep[height];
    if (!d->pixels || !d->rows) return false;
    for (png_uint_32 y = 0; y < height; ++y) d->rows[y] = d->pixels + size_t(y) * width * bpp;
    png_read_image(d->png, d->rows);
    png_read_end(d->png, nullptr);

    decode_result.width = int32_t(width);
    decode_result.height = int32_t(height);
    decode_result.format = plainGrey ? PIXEL_GRAY8 : PIXEL_ARGB8888;
    decode_result.bytesPerPixel = bpp;
    return true;
}

}  // namespace

bool DecodePngMemory(const char*, PngLoadOptions* options, const uint8_t* data, size_t size) {
    ResetDecodeResult();
    if (!options || !data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    png_tally = AllocationTally{};
    if (!ChunksFit(data, size)) return false;
    PngSource source{data, size, 0, 0};
    PngDecode d;
    d.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, QuietError, CountWarning, nullptr, CountedMalloc,
                                     CountedFree);
    if (!d.png) return false;
    png_set_user_limits(d.png, SIDE_MAX, SIDE_MAX);
    png_set_chunk_malloc_max(d.png, CHUNK_BYTES_MAX);
    png_set_chunk_cache_max(d.png, CHUNKS_KEPT_MAX);
    d.info = png_create_info_struct(d.png);
    if (!d.info) return false;
    bool ok = Decode(&d, &source, options);
    decode_result.warnings = source.warnings;
    if (!ok) return false;
    decode_result.pixels = d.pixels;
    d.pixels = nullptr;
    return true;
}

size_t PngDecodePeakBytes() { return png_tally.peak; }

bool LoadPngMemory(Image* image, PngLoadOptions* options, const uint8_t* data, size_t size) {
    PngLoadOptions defaults;
    if (!options) options = &defaults;
    if (!image || options->size != sizeof(PngLoadOptions)) return false;
    bool ok = DecodePngMemory(nullptr, options, data, size);
    options->warnings = decode_result.warnings;
    if (!ok) return false;
    TakeDecodeResult(image);
    return true;
}

bool PngCodec::Load(Image* image, const char* fileName, void* options) {
    auto* png = static_cast<PngLoadOptions*>(options);
    if (png && png->size != sizeof(PngLoadOptions)) return false;  // before the file is read
    FileBytes file;
    if (!image || !file.Read(fileName, PICTURE_FILE_MAX_BYTES) || file.size == 0) return false;
    return LoadPngMemory(image, png, file.data, file.size);
}
