// Small helpers for the image tests: images from literal pixel bytes, pixel access.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "support/image.h"

// Builds an image whose pixels and palette start as zeros, then copies the given bytes over the
// front. Too few bytes leave the rest zero, and extra ones are dropped. A failed construction is
// still returned, with null pixels.
inline std::unique_ptr<Image> MakeImage(int32_t width, int32_t height, int32_t format,
                                        const std::vector<uint8_t>& bytes = {}) {
    auto image = std::make_unique<Image>(width, height, format);
    size_t size = size_t(image->pixelCount) * size_t(image->bytesPerPixel);
    if (image->pixels) {
        std::memset(image->pixels, 0, size);
        if (!bytes.empty()) std::memcpy(image->pixels, bytes.data(), bytes.size() < size ? bytes.size() : size);
    }
    if (image->palette) std::memset(image->palette, 0, PALETTE_BYTES);
    return image;
}

// Appends bytes one by one (inserting a braced list trips a false overflow warning of GCC 12).
inline void Append(std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> more) {
    for (uint8_t b : more) bytes.push_back(b);
}

// Returns the whole buffer as one run, or an empty vector if there are no pixels.
inline std::vector<uint8_t> PixelBytes(const Image& image) {
    if (!image.pixels) return {};
    return std::vector<uint8_t>(image.pixels, image.pixels + size_t(image.pixelCount) * size_t(image.bytesPerPixel));
}

// Does no range check: x and y must lie inside the image.
inline const uint8_t* PixelAt(const Image& image, int x, int y) {
    return image.pixels + size_t(y) * size_t(image.pitch) + size_t(x) * size_t(image.bytesPerPixel);
}

// Joins the low byte first, so 0x1F, 0x80 gives 0x801F on any host.
inline uint32_t Pixel16(const Image& image, int x, int y) {
    const uint8_t* p = PixelAt(image, x, y);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// The image must have a palette. Entry 2 occupies bytes 6 to 8.
inline void SetPaletteEntry(Image& image, int index, uint8_t r, uint8_t g, uint8_t b) {
    image.palette[index * 3] = r;
    image.palette[index * 3 + 1] = g;
    image.palette[index * 3 + 2] = b;
}
