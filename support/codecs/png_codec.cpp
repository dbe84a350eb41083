#include "support/codecs/png_codec.h"

#include <png.h>

#include <csetjmp>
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
    PngSource source{data, size, 0, 0};
    PngDecode d;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, CountWarning);
    if (!d.png) return false;
    d.info = png_create_info_struct(d.png);
    if (!d.info) return false;
    bool ok = Decode(&d, &source, options);
    decode_result.warnings = source.warnings;
    if (!ok) return false;
    decode_result.pixels = d.pixels;
    d.pixels = nullptr;
    return true;
}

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
    if (!image || !file.Read(fileName) || file.size == 0) return false;
    return LoadPngMemory(image, png, file.data, file.size);
}
