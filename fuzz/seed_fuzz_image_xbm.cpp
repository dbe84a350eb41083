/*
 * Writes two small XBM texts that differ in name prefix, order of the sizes and element type.
 */
#include "fuzz/seed_fuzz_image_common.h"

int main(int argc, char** argv) {
    std::string dir = SeedFolder(argc, argv);
    // Ten pixels a row take two bytes, so three rows need these six.
    WriteSeed(
        dir, "bits.xbm",
        "#define x_width 10\n#define x_height 3\nstatic char x_bits[] = {\n  0x00, 0x00, 0x04, 0x01, 0xFF, 0x03, };\n");
    WriteSeed(dir, "odd.xbm",
              "#define odd_height 2\n#define odd_width 3\nstatic unsigned char odd_bits[] = { 0x5, 0xA };\n");
    return 0;
}
