/*
 * Writes three cel seeds: one through the image writer and two by hand with 4-bit pixels, without
 * and with the 32-byte "KiSS" header.
 */
#include "fuzz/seed_fuzz_image_common.h"

int main(int argc, char** argv) {
    std::string dir = SeedFolder(argc, argv);
    SaveSeed(dir, "grey.cel", SeedPicture(5, 3, PIXEL_GRAY8));
    WriteSeed(dir, "old.cel", LE16(3) + LE16(2) + std::string("\x12\x3F\xAB\xCD", 4));
    WriteSeed(dir, "four.cel",
              "KiSS" + std::string{'\x20', '\x04', '\0', '\0'} + LE16(4) + LE16(2) + std::string(20, '\0') +
                  "\x9A\x01\x23\x45");
    return 0;
}
