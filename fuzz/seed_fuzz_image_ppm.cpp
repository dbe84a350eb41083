/*
 * Writes three PPM seeds: an encoded picture, a plain-text file and a raw one with wide samples.
 */
#include "fuzz/seed_fuzz_image_common.h"

int main(int argc, char** argv) {
    std::string dir = SeedFolder(argc, argv);
    SaveSeed(dir, "raw.ppm", SeedPicture(6, 5, PIXEL_RGB888));
    WriteSeed(dir, "plain.ppm", "P3\n# a comment\n3 2\n15\n15 8 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 -1 2\n");
    // A maximum above 255 takes two bytes a sample, so 2 x 1 pixels need 12 bytes and the data
    // stops short.
    WriteSeed(dir, "deep.ppm", std::string("P6 2 1 1000\n\x01\x02\x03\x04\x05\x06", 17));
    return 0;
}
