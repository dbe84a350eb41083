/*
 * Writes two run-length coded PCX files by hand, one with a palette after its rows and one with
 * three colour planes.
 */
#include "fuzz/seed_fuzz_image_common.h"

namespace {
std::string Header(uint16_t xmax, uint16_t ymax, uint8_t planes, uint16_t lineBytes) {
    std::string h = std::string{'\x0A', '\x05', '\x01', '\x08'} + LE16(0) + LE16(0) + LE16(xmax) + LE16(ymax);
    // The padding puts the plane count at offset 65 and later fills the header to 128 bytes.
    h += std::string(65 - h.size(), '\0');
    h += char(planes);
    h += LE16(lineBytes);
    return h + std::string(128 - h.size(), '\0');
}
}  // namespace

int main(int argc, char** argv) {
    std::string dir = SeedFolder(argc, argv);
    std::string palette(768, '\0');
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = char(i);
    WriteSeed(dir, "indexed.pcx",
              Header(2, 1, 1, 4) + std::string("\x05\xC4\x01\x07\x02\x03\xC2\x09", 8) + "\x0C" + palette);
    // Runs of 2, 1, 1, 2 and 6 give 12 bytes: two rows of three 2-byte planes.
    WriteSeed(dir, "rgb.pcx", Header(1, 1, 3, 2) + std::string("\xC2\x80\x11\x22\xC2\x33\xC6\x44", 8));
    return 0;
}
