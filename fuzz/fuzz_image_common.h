// The body every image-codec fuzz target shares: decode, and when that worked run the
// decoded picture through the conversions and scaling that textures take.
#pragma once
#include <cstddef>
#include <cstdint>

#include "support/image.h"

template <typename Loader> int FuzzImageDecode(Loader load, const uint8_t* data, size_t size) {
    Image image;
    if (!load(&image, data, size)) return 0;
    // Keep each input cheap: large pictures are decoded, not processed further.
    if (image.pixelCount > (1 << 16) || !image.pixels) return 0;
    image.Convert(PIXEL_ARGB8888);
    image.Scale(7, 5);
    image.Convert(PIXEL_RGB565);
    return 0;
}
