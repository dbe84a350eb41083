/*
 * Writes Sun raster seeds, three encoded from pictures and three built by hand from a big-endian
 * header and raw bytes.
 */
#include "fuzz/seed_fuzz_image_common.h"

namespace {
// The fifth word, the data length, stays 0, so a reader has to work the size out from width,
// height and depth.
std::string Header(uint32_t w, uint32_t h, uint32_t depth, uint32_t type, uint32_t mapType, uint32_t mapLength) {
    return BE32(0x59A66A95) + BE32(w) + BE32(h) + BE32(depth) + BE32(0) + BE32(type) + BE32(mapType) + BE32(mapLength);
}
}  // namespace

int main(int argc, char** argv) {
    std::string dir = SeedFolder(argc, argv);
    SaveSeed(dir, "rgb.ras", SeedPicture(5, 3, PIXEL_RGB888));
    SaveSeed(dir, "grey.ras", SeedPicture(4, 3, PIXEL_GRAY8));
    SaveSeed(dir, "indexed.sun", SeedPicture(3, 3, PIXEL_INDEXED8));
    WriteSeed(dir, "bits.ras", Header(9, 2, 1, 1, 0, 0) + std::string("\xA5\x80\x5A\x00", 4));
    // In the run coding 0x80 0x03 0x05 stands for four bytes of 5, and 0x80 0x00 for a single
    // 0x80.
    WriteSeed(dir, "runs.ras", Header(3, 2, 8, 2, 1, 6) + "abcdef" + std::string("\x07\x80\x03\x05\x80\x00\x09", 7));
    WriteSeed(dir, "deep.ras", Header(2, 1, 32, 3, 0, 0) + std::string("\x7F\x01\x02\x03\x00\x04\x05\x06", 8));
    return 0;
}
