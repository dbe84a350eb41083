// The support library's picture: a block of pixels in one of ten pixel formats with an
// optional 256-colour palette, loaded and saved through the codec that a file's extension
// selects (image_codec.h), converted (image_convert.h), scaled, cropped and tiled
// (image_scale.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/error_object.h"
#include "support/pixel_format.h"
#include "support/rect.h"

enum ImageError : int32_t {
    IMAGE_OK = 0,
    IMAGE_INVALID_PARAMETERS = 301,
    IMAGE_OUT_OF_MEMORY = 302,
    IMAGE_NOT_RETRIEVED = 303,
};

// 256 entries of red, green, blue.
constexpr int32_t PALETTE_BYTES = 768;

// No image holds more pixel bytes than this; larger requests (a corrupt header, an absurd
// size) fail before anything is allocated.
constexpr int64_t IMAGE_MAX_BYTES = int64_t(1) << 28;

// 1 for formats 8 to 11, 2 for 14 to 17, 3 for 24, 4 for 32, 0 for any other code.
int32_t BytesPerPixel(int32_t format);
inline bool HasPalette(int32_t format) { return format == PIXEL_INDEXED8 || format == PIXEL_SHARED8; }

// Pixel and palette buffers of every image come from here and go back here, so that an
// image can take over a buffer made elsewhere (a decoder's output, a texture's mip chain).
// Never null for a request of 0 bytes; null when memory runs out.
uint8_t* AllocateImageBuffer(size_t bytes, bool zeroed = false);
void FreeImageBuffer(void* buffer);

class Image : public ErrorObject {
public:
    // Empty: no pixels, no palette, sizes 0, valid.
    Image();
    // Allocates the pixels (and for formats 8 and 11 the palette), contents undefined.
    // A bad size or format gives IMAGE_INVALID_PARAMETERS, a size that cannot be held
    // IMAGE_OUT_OF_MEMORY; valid is then 0.
    Image(int32_t width, int32_t height, int32_t format);
    explicit Image(const char* fileName);
    // `options` is handed to the codec (PngLoadOptions, JpegLoadOptions).
    Image(const char* fileName, void* options);
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    const char* GetErrorString() const override;
    // Resizes in place: bilinear for 2 to 4 bytes per pixel, nearest neighbour for 8-bit
    // images (image_scale.cpp).
    virtual void Scale(int32_t newWidth, int32_t newHeight);

    // Loads through the first registered codec whose extensions match; returns valid.
    bool Load(const char* fileName, void* options = nullptr);
    bool Save(const char* fileName, void* options = nullptr);
    // A deep copy owned by the caller; null while invalid or failed (or out of memory,
    // which also sets IMAGE_OUT_OF_MEMORY here).
    Image* Clone();

    // In place into another pixel format (image_convert.cpp).
    void Convert(int32_t targetFormat);
    // Cuts a rectangle out into a new image owned by the caller; outside parts are zero.
    Image* Crop(const Rect& rect) const;
    // Fills a rectangle of this image with `source` repeated, blending by alpha.
    bool FillTiled(const Rect& rect, const Image* source);
    // Offsets hue, lightness and saturation (each 1.0 = full scale).
    void AdjustHLS(float hue, float lightness, float saturation);

    // For codecs and derived classes. Frees the current buffers, sets the size fields and
    // the format and allocates zeroed pixels (and a zeroed palette for formats 8 and 11).
    // Returns IMAGE_OK, IMAGE_INVALID_PARAMETERS (size below 1, unknown format) or
    // IMAGE_OUT_OF_MEMORY (more than IMAGE_MAX_BYTES, or no memory); errorCode and valid
    // are left to the caller.
    int32_t Allocate(int32_t newWidth, int32_t newHeight, int32_t newFormat);
    // Takes ownership of `buffer` (pixelCount pixels of `newFormat`) in place of the
    // current pixels and sets format, bytesPerPixel and pitch. The palette is untouched.
    void ReplacePixels(uint8_t* buffer, int32_t newFormat);
    // Frees pixels and palette.
    void FreeBuffers();
    bool IsUsable() const { return valid && errorCode == 0; }

    int32_t valid = 1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelCount = 0;
    int32_t bytesPerPixel = 0;
    int32_t pitch = 0;
    int32_t format = 0;
    uint8_t* pixels = nullptr;   // pixelCount * bytesPerPixel bytes
    uint8_t* palette = nullptr;  // PALETTE_BYTES, for formats 8 and 11
};
