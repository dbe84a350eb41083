/*
 * Has libpng write a small picture for several colour types and depths, then turns each into three
 * seeds. The picture goes to a file in the seed folder, is read back and removed, and is written
 * again behind each of three mode bytes. The removal matters, as a bare picture left there would
 * have its first byte taken for a mode.
 */
#include <png.h>

#include <vector>

#include "fuzz/seed_fuzz_image_common.h"

namespace {
// A picture of `colourType` and `depth` written by libpng itself.
void WritePng(const std::string& path, int colourType, int depth, bool interlaced, bool transparency) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this point is set before the writing calls
    // begin.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return;
    }
    const int width = 6, height = 4;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 3)};
    // A palette may not have more colours than the depth can index: depth 2 gives 4 and depth 4
    // gives 16. Greater depths stay at 16, the length of the array.
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 1 << (depth < 4 ? depth : 4));
    png_byte alphas[3] = {0, 128, 255};
    png_color_16 key{};
    // A palette gets alphas for its first three entries, and the rest stay opaque. Grey and RGB
    // get one transparent colour, zero. The types with an alpha channel must not ask for this, and
    // main passes false for them.
    if (transparency) {
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, alphas, 3, nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_set_gAMA(png, info, 0.45455);
    png_write_info(png, info);
    // Seven passes for an interlaced picture, otherwise one. Every pass must be given all the
    // rows, and libpng picks out the pixels it needs.
    const int passes = png_set_interlace_handling(png);
    const int channels = colourType == PNG_COLOR_TYPE_RGB          ? 3
                         : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
    // Two bytes per sample is enough for depth 16; at lower depths libpng reads only the start of
    // the row.
    std::vector<png_byte> row(size_t(width) * channels * 2, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            // Below 8 bits the mask 0x33 holds a 4-bit index to 3 at most. The bytes depend only
            // on the column and the row, so each pass sees the same picture.
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = png_byte((i * 37 + size_t(y) * 11) & (depth < 8 ? 0x33 : 0xFF));
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// Each picture once per decoding mode: the target reads the mode from a byte before it.
void WriteSeeds(const std::string& dir, const std::string& name, int colourType, int depth, bool interlaced,
                bool transparency) {
    const std::string path = dir + "/" + name + ".png";
    WritePng(path, colourType, depth, interlaced, transparency);
    const std::string picture = ReadSeed(path);
    std::filesystem::remove(path);
    // The byte in front is the number 0, 1 or 2 itself, while the file name shows it as a digit.
    for (char mode = 0; mode < 3; ++mode) WriteSeed(dir, name + "-mode" + char('0' + mode), mode + picture);
}
}  // namespace

int main(int argc, char** argv) {
    std::string dir = SeedFolder(argc, argv);
    WriteSeeds(dir, "grey1", PNG_COLOR_TYPE_GRAY, 1, false, false);
    WriteSeeds(dir, "grey16t", PNG_COLOR_TYPE_GRAY, 16, false, true);
    WriteSeeds(dir, "rgb8", PNG_COLOR_TYPE_RGB, 8, true, true);
    WriteSeeds(dir, "palette4", PNG_COLOR_TYPE_PALETTE, 4, false, true);
    WriteSeeds(dir, "greyalpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false);
    WriteSeeds(dir, "rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false);
    return 0;
}
