// Writes the seed corpus of fuzz_bitmap_file: bitmap files of each depth and layout, made
// by the library's writers and by hand.
#include "fuzz/seed_fuzz_image_common.h"

namespace {
// Keeps the compression value open to the caller, since the bit-field seeds pass 3 and put their
// masks where the colour table would be.
std::string Bitmap(int32_t width, int32_t height, uint32_t bits, uint32_t compression, const std::string& table,
                   const std::string& rows) {
    return BitmapFileBytes(width, height, bits, compression, table, rows);
}
}  // namespace

int main(int argc, char** argv) {
    std::string dir = SeedFolder(argc, argv);
    SaveSeed(dir, "rgb24.bmp", SeedPicture(7, 5, PIXEL_RGB888));
    SaveSeed(dir, "indexed.bmp", SeedPicture(6, 4, PIXEL_INDEXED8));
    // Nine pixels of one bit take two bytes, padded to four per row. The negative height marks
    // rows stored from the top. The explicit string lengths keep the zero bytes.
    WriteSeed(
        dir, "bits1.bmp",
        Bitmap(9, -2, 1, 0, std::string("\0\0\0\0\xFF\xFF\xFF\0", 8), std::string("\xA5\x80\0\0\x5A\x00\0\0", 8)));
    WriteSeed(dir, "bits4.bmp",
              Bitmap(3, 2, 4, 0, std::string(64, '\x40'), std::string("\x12\x30\0\0\x45\x60\0\0", 8)));
    WriteSeed(dir, "bits16.bmp", Bitmap(2, 1, 16, 0, "", std::string("\x34\x12\x78\x56", 4)));
    // The masks split a pixel 5-6-5: 0x1234 gives red 2, green 17 and blue 20.
    WriteSeed(dir, "fields16.bmp",
              Bitmap(2, 1, 16, 3, LE32(0xF800) + LE32(0x07E0) + LE32(0x001F), std::string("\x34\x12\x78\x56", 4)));
    WriteSeed(dir, "fields32.bmp",
              Bitmap(1, 2, 32, 3, LE32(0xFF) + LE32(0xFF00) + LE32(0xFF0000),
                     std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)));
    // The short header is 4 + 4 * 2 = 12 bytes, so the pixels start at 14 + 12 = 26.
    std::string core = LE32(12) + LE16(2) + LE16(1) + LE16(1) + LE16(24);
    std::string coreBody = core + std::string("\x01\x02\x03\x04\x05\x06\0\0", 8);
    WriteSeed(dir, "core.bmp", "BM" + LE32(uint32_t(14 + coreBody.size())) + LE32(0) + LE32(26) + coreBody);
    return 0;
}
