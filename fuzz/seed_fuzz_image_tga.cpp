/*
 * Writes TGA seeds by hand, each a header joined to its colour map and pixels: true colour and
 * mapped, plain and run-length coded.
 */
#include "fuzz/seed_fuzz_image_common.h"

namespace {
std::string Header(uint8_t type, uint8_t mapType, uint16_t mapLength, uint8_t mapBits, uint16_t w, uint16_t h,
                   uint8_t depth, uint8_t descriptor) {
    // The first byte gives the length of the "id" text that follows the 18 fixed bytes, so the two
    // must change together.
    return std::string{'\x02', char(mapType), char(type)} + LE16(0) + LE16(mapLength) + std::string(1, char(mapBits)) +
           LE32(0) + LE16(w) + LE16(h) + std::string{char(depth), char(descriptor)} + "id";
}
}  // namespace

int main(int argc, char** argv) {
    std::string dir = SeedFolder(argc, argv);
    WriteSeed(dir, "true24.tga", Header(2, 0, 0, 0, 2, 2, 24, 0) + std::string(12, '\x41'));
    // 0x82 repeats one four-byte pixel 3 times; 0x02 then announces 3 literal pixels, 12 bytes,
    // which end in the eight 0x09.
    WriteSeed(dir, "true32rle.tga",
              Header(10, 0, 0, 0, 3, 2, 32, 0x20) + std::string("\x82\x01\x02\x03\x04\x02\x05\x06\x07\x08", 10) +
                  std::string(8, '\x09'));
    WriteSeed(dir, "mapped.tga",
              Header(1, 1, 2, 24, 2, 2, 8, 0) + std::string("\x10\x20\x30\x40\x50\x60\x00\x01\x01\x00", 10));
    // After the six map bytes, 0x83 repeats index 1 four times, past the end of the 3-pixel row,
    // and 0x01 brings two literal indices.
    WriteSeed(dir, "mappedrle.tga",
              Header(9, 1, 2, 24, 3, 2, 8, 0x20) + std::string("\x10\x20\x30\x40\x50\x60\x83\x01\x01\x00\x01", 11));
    // True colour that still carries a one-entry map: AA BB must be passed over to reach the pixel
    // 0x801F.
    WriteSeed(dir, "sixteen.tga", Header(2, 1, 1, 16, 1, 1, 16, 0) + std::string("\xAA\xBB\x1F\x80", 4));
    return 0;
}
