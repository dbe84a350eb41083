// Fixtures for the codec tests: reference pictures written by hand, ImageMagick as the
// independent writer and reader, and our images seen as plain RGB(A) samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/image.h"

// Runs ImageMagick's convert with `args` in `dir`; true when it succeeded.
bool Magick(const std::vector<std::string>& args, const std::string& dir);

// The pixels of `file` as ImageMagick reads them, 8 bits per sample in the order of `map`
// ("rgb", "rgba" or "gray"); empty when ImageMagick failed. Width and height are returned
// when asked for.
// `options` go between the file and the output (such as "-auto-orient").
std::vector<uint8_t> MagickPixels(const std::string& file, const std::string& map, int* width = nullptr,
                                  int* height = nullptr, const std::vector<std::string>& options = {});

// A deterministic picture of `channels` samples per pixel with smooth and sharp parts.
std::vector<uint8_t> TestPattern(int width, int height, int channels, uint32_t seed = 1);

// Writes a binary PPM (channels 3), PGM (1) or PAM with alpha (4) by hand, as input for
// ImageMagick.
void WriteReference(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& samples);

// The image's pixels as red, green, blue (map "rgb"), with alpha ("rgba") or grey ("gray"
// for one-byte formats), whatever the format: indexed images through their palette.
std::vector<uint8_t> ImageSamples(const Image& image, const std::string& map);

// The largest difference between two sample vectors of equal length (255 when the
// lengths differ).
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
