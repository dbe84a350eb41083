/*
 * Writes small bitmap files into the seed folder. Two are pictures saved by the image writer, and
 * the others are laid out by hand without compression, at 1, 4, 16 and 32 bits per pixel.
 */
#include "fuzz/seed_fuzz_image_common.h"

namespace {
std::string Bitmap(int32_t width, int32_t height, uint32_t bits, const std::string& table, const std::string& rows) {
    return BitmapFileBytes(width, height, bits, 0, table, rows);
}
}  // namespace

int main(int argc, char** argv) {
    std::string dir = SeedFolder(argc, argv);
    SaveSeed(dir, "rgb24.bmp", SeedPicture(7, 5, PIXEL_RGB888));
    SaveSeed(dir, "indexed.bmp", SeedPicture(6, 4, PIXEL_INDEXED8));
    WriteSeed(dir, "bits1.bmp",
              Bitmap(9, -2, 1, std::string("\0\0\0\0\xFF\xFF\xFF\0", 8), std::string("\xA5\x80\0\0\x5A\x00\0\0", 8)));
    // The width goes into the header as -3, while each row holds three 4-bit pixels padded to four
    // bytes.
    WriteSeed(dir, "bits4.bmp", Bitmap(-3, 2, 4, std::string(64, '\x40'), std::string("\x12\x30\0\0\x45\x60\0\0", 8)));
    WriteSeed(dir, "bits16.bmp", Bitmap(2, 1, 16, "", std::string("\x34\x12\x78\x56", 4)));
    WriteSeed(dir, "bits32.bmp", Bitmap(1, 2, 32, "", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)));
    return 0;
}
