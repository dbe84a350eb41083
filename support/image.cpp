/*
 * Manages the life of an image: its buffers are allocated, swapped, copied and freed here, while
 * reading and writing files is left to the codec found by name. Allocate sets size, format and
 * buffers together and returns its error, so that the caller decides what errorCode and valid
 * become. Load and the sizing constructor record failures in those two fields, and Save and Clone
 * refuse to work unless both are good.
 */
#include "support/image.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "support/image_codec.h"

int32_t BytesPerPixel(int32_t format) {
    switch (format) {
        case PIXEL_INDEXED8:
        case PIXEL_GRAY8:
        case PIXEL_RGB332:
        case PIXEL_SHARED8: return 1;
        case PIXEL_XRGB1555:
        case PIXEL_ARGB1555:
        case PIXEL_RGB565:
        case PIXEL_ARGB4444: return 2;
        case PIXEL_RGB888: return 3;
        case PIXEL_ARGB8888: return 4;
        default: return 0;
    }
}

uint8_t* AllocateImageBuffer(size_t bytes, bool zeroed) {
    // malloc(0) may return null, which callers would take for running out of memory.
    if (bytes == 0) bytes = 1;
    void* p = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    return static_cast<uint8_t*>(p);
}

void FreeImageBuffer(void* buffer) { std::free(buffer); }

namespace {
// A copy of `bytes` bytes of `from` in a new image buffer; null when memory runs out.
uint8_t* DuplicateBuffer(const uint8_t* from, size_t bytes) {
    uint8_t* to = AllocateImageBuffer(bytes);
    if (to) std::memcpy(to, from, bytes);
    return to;
}
}  // namespace

Image::Image() = default;

Image::Image(int32_t newWidth, int32_t newHeight, int32_t newFormat) {
    int32_t result = Allocate(newWidth, newHeight, newFormat);
    if (result != IMAGE_OK) {
        errorCode = result;
        valid = 0;
    }
}

Image::Image(const char* fileName) { Load(fileName, nullptr); }

Image::Image(const char* fileName, void* options) { Load(fileName, options); }

Image::~Image() { FreeBuffers(); }

const char* Image::GetErrorString() const {
    static const char* const texts[4] = {"Ok", "Invalid Parameters", "Out of memory", "Could not retrieve image"};
    if (errorCode == 0) return texts[0];
    // Codes below the image range must not index before the table.
    int64_t entry = (int64_t(errorCode) - 300) % 4;
    // The remainder keeps the sign of the dividend: code 302 gives entry 2, while 299 gives -1,
    // moved up to 3.
    if (entry < 0) entry += 4;
    return texts[entry];
}

void Image::FreeBuffers() {
    FreeImageBuffer(pixels);
    // Cleared pointers let this run again, from Allocate or the destructor, without a double free.
    pixels = nullptr;
    FreeImageBuffer(palette);
    palette = nullptr;
}

int32_t Image::Allocate(int32_t newWidth, int32_t newHeight, int32_t newFormat) {
    int32_t bpp = BytesPerPixel(newFormat);
    if (newWidth < 1 || newHeight < 1 || bpp == 0) return IMAGE_INVALID_PARAMETERS;
    int64_t count = int64_t(newWidth) * newHeight;  // both below 2^31: no overflow
    // Past this test, count and pitch are at most 2^28, so both fit their int32_t fields.
    if (count > IMAGE_MAX_BYTES / bpp) return IMAGE_OUT_OF_MEMORY;
    // The refusals above leave the old picture whole; from here on it is gone, even if an
    // allocation fails.
    FreeBuffers();
    width = newWidth;
    height = newHeight;
    pixelCount = int32_t(count);
    format = newFormat;
    bytesPerPixel = bpp;
    pitch = bpp * newWidth;
    pixels = AllocateImageBuffer(size_t(count) * size_t(bpp), true);
    if (!pixels) return IMAGE_OUT_OF_MEMORY;
    if (HasPalette(newFormat)) {
        palette = AllocateImageBuffer(PALETTE_BYTES, true);
        if (!palette) return IMAGE_OUT_OF_MEMORY;
    }
    return IMAGE_OK;
}

void Image::ReplacePixels(uint8_t* buffer, int32_t newFormat) {
    // The current pixels are freed first, so `buffer` must not be the same block; width and
    // pixelCount must already describe it.
    FreeImageBuffer(pixels);
    pixels = buffer;
    format = newFormat;
    bytesPerPixel = BytesPerPixel(newFormat);
    pitch = bytesPerPixel * width;
}

bool Image::Load(const char* fileName, void* options) {
    if (!fileName) {
        errorCode = IMAGE_INVALID_PARAMETERS;
        return false;
    }
    ImageCodec* codec = FindImageCodec(fileName);
    if (codec) {
        valid = codec->Load(this, fileName, options) ? 1 : 0;
        if (!valid) errorCode = IMAGE_NOT_RETRIEVED;
    } else {
        valid = 0;
        errorCode = IMAGE_NOT_RETRIEVED;
    }
    // Worked out from the size the codec left behind, whatever it did with pitch.
    pitch = bytesPerPixel * width;
    return valid != 0;
}

bool Image::Save(const char* fileName, void* options) {
    if (!IsUsable()) return false;
    if (!fileName) {
        errorCode = IMAGE_INVALID_PARAMETERS;
        return false;
    }
    ImageCodec* codec = FindImageCodec(fileName);
    return codec && codec->Save(this, fileName, options);
}

Image* Image::Clone() {
    if (!IsUsable()) return nullptr;
    Image* copy = new (std::nothrow) Image;
    if (!copy) {
        errorCode = IMAGE_OUT_OF_MEMORY;
        return nullptr;
    }
    copy->errorCode = errorCode;
    copy->valid = valid;
    copy->width = width;
    copy->height = height;
    copy->pixelCount = pixelCount;
    copy->bytesPerPixel = bytesPerPixel;
    copy->pitch = pitch;
    copy->format = format;
    if (pixels) copy->pixels = DuplicateBuffer(pixels, size_t(pixelCount) * size_t(bytesPerPixel));
    if (palette) copy->palette = DuplicateBuffer(palette, PALETTE_BYTES);
    // An image without pixels or palette is copied as such; only a failed copy of an existing
    // buffer is an error. Deleting the clone frees whichever buffer did succeed.
    if ((pixels && !copy->pixels) || (palette && !copy->palette)) {
        delete copy;
        errorCode = IMAGE_OUT_OF_MEMORY;
        return nullptr;
    }
    return copy;
}
