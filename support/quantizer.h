// Reduction of images to 8-bit indices: a learned 256-colour palette (NeuQuant) for
// PIXEL_INDEXED8, and remapping onto a given palette for PIXEL_SHARED8.
#pragma once
#include <cstdint>

class Image;

// Converts the image to PIXEL_RGB888, learns a palette for it and maps every pixel to it;
// the image ends as PIXEL_INDEXED8 with the new palette.
void QuantizeImage(Image* image);

// Maps 32-bit pixels (blue, green, red, alpha) onto `palette` (768 bytes, red, green,
// blue) by an ordered search over Morton keys: indices into `dst`. Pixels that fail the
// random alpha test become index 255. With `dither` the error of each choice is carried to
// the next pixel of the row.
void RemapToPalette(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst, const uint8_t* palette,
                    int32_t searchRadius, int32_t dither);

// Remaps the image (level by level for a chain of halving levels) onto `palette` and makes
// it PIXEL_SHARED8 with a copy of that palette.
void ConvertToSharedPalette(Image* image, const uint8_t* palette, int32_t dither);

// The quantizer's own random sequence (state x 214013 + 2531011, 15 bits per draw).
int32_t QuantizerRandom();
void SeedQuantizerRandom(uint32_t seed);
