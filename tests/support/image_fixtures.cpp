/*
 * Supplies the codec tests with pictures and with two ways to read them back. TestPattern makes
 * samples and WriteReference puts them into a simple file; MagickPixels then has ImageMagick
 * decode a file, while ImageSamples turns one of our images into samples in the same order.
 * MaxDifference compares the two lists. The ImageMagick programs are started from fixed paths
 * under /usr/bin, so they must be installed there.
 */
#include "tests/support/image_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "common/run_program.h"
#include "common/temp_dir.h"

bool Magick(const std::vector<std::string>& args, const std::string& dir) {
    ProgramResult result = RunProgram("/usr/bin/convert", args, dir);
    if (result.exitCode != 0) std::fprintf(stderr, "convert failed: %s\n", result.err.c_str());
    return result.exitCode == 0;
}

std::vector<uint8_t> MagickPixels(const std::string& file, const std::string& map, int* width, int* height,
                                  const std::vector<std::string>& options) {
    // The program runs in this scratch directory, so a relative `file` would be looked up there;
    // callers need to pass a full path.
    TempDir scratch;
    std::string raw = scratch.File("pixels.raw");
    std::vector<std::string> args = {file};
    args.insert(args.end(), options.begin(), options.end());
    // `map` serves as the output format in front of the path, as in rgb:pixels.raw, and the depth
    // of 8 gives one byte per sample with no header.
    args.insert(args.end(), {"-depth", "8", map + ":" + raw});
    if (!Magick(args, scratch.path().string())) return {};
    if (width || height) {
        // `options` are not passed on here, so the size is that of the file itself, before
        // something like -auto-orient turns it. Both values are 0 if no numbers are printed.
        ProgramResult size = RunProgram("/usr/bin/identify", {"-format", "%w %h", file}, scratch.path().string());
        std::istringstream in(size.out);
        int w = 0, h = 0;
        in >> w >> h;
        if (width) *width = w;
        if (height) *height = h;
    }
    std::string bytes = ReadWholeFile(raw);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> TestPattern(int width, int height, int channels, uint32_t seed) {
    std::vector<uint8_t> out(size_t(width) * height * channels);
    // Unsigned arithmetic wraps, so a seed gives the same picture on every platform.
    uint32_t state = seed * 2654435761u + 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                state = state * 1103515245u + 12345;
                uint8_t v;
                // The left half stays below 255 because the divisor exceeds the largest possible
                // sum. At 10 by 10, pixel (2, 1) of channel 1 gives 67 * 255 / 250 = 68.
                if (x < width / 2)
                    v = uint8_t((x * 7 + y * 3 + c * 50) * 255 / (width * 7 + height * 3 + 150));  // smooth
                else
                    v = uint8_t(state >> 24);                                                // noise
                if (c == 3) v = uint8_t((x + y) % 4 == 0 ? 0 : (x + y) % 4 == 1 ? 255 : v);  // alpha extremes too
                out[(size_t(y) * width + x) * channels + c] = v;
            }
    return out;
}

// The samples follow the header unchanged, so they must be in red, green, blue, alpha order and
// fill width * height * channels bytes.
void WriteReference(const std::string& path, int width, int height, int channels, const std::vector<uint8_t>& samples) {
    std::string header;
    if (channels == 4)
        header = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
                 "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    else
        header = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " " +
                 std::to_string(height) + "\n255\n";
    WriteWholeFile(path, header + std::string(samples.begin(), samples.end()));
}

std::vector<uint8_t> ImageSamples(const Image& image, const std::string& map) {
    std::vector<uint8_t> out;
    const size_t count = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < count; ++i) {
        uint8_t r = 0, g = 0, b = 0, a = 255;
        // Counts pixels straight through the buffer, which relies on rows without padding.
        const uint8_t* p = image.pixels + i * size_t(image.bytesPerPixel);
        switch (image.format) {
            case PIXEL_INDEXED8:
            case PIXEL_SHARED8:
                r = image.palette[p[0] * 3];
                g = image.palette[p[0] * 3 + 1];
                b = image.palette[p[0] * 3 + 2];
                break;
            case PIXEL_GRAY8: r = g = b = p[0]; break;
            case PIXEL_RGB888: b = p[0], g = p[1], r = p[2]; break;
            case PIXEL_ARGB8888: b = p[0], g = p[1], r = p[2], a = p[3]; break;
            default: {
                // The other formats go through a converted clone, so the caller's image stays as
                // it was. This happens at the first pixel, while `out` is still empty, and the
                // inner call meets the 32-bit case above.
                Image* copy = const_cast<Image&>(image).Clone();
                copy->Convert(PIXEL_ARGB8888);
                std::vector<uint8_t> converted = ImageSamples(*copy, map);
                delete copy;
                return converted;
            }
        }
        // In a grey pixel the three components are equal, so red stands for all of them.
        if (map == "gray") {
            out.push_back(r);
            continue;
        }
        out.push_back(r);
        out.push_back(g);
        out.push_back(b);
        if (map == "rgba") out.push_back(a);
    }
    return out;
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // 255 is also the largest difference two bytes can have, so unequal lengths exceed any smaller
    // tolerance. Two empty vectors give 0.
    if (a.size() != b.size()) return 255;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int d = std::abs(int(a[i]) - int(b[i]));
        if (d > worst) worst = d;
    }
    return worst;
}
