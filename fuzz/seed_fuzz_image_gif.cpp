/*
 * Writes GIF files joined by hand from a screen with its colour table, a descriptor with or
 * without a table of its own, and a code stream, closed by ";". The streams built here hold only
 * literal, clear and end codes, so no dictionary has to be kept.
 */
#include "fuzz/seed_fuzz_image_common.h"

#include <vector>

namespace {
// Literal codes with a clear code before the code size would grow.
std::string Stream(int minimum, const std::vector<uint8_t>& indices) {
    std::string bytes;
    uint64_t bits = 0;
    int held = 0;
    // Codes are packed from the lowest bit up, and fewer than eight bits stay held between calls.
    auto put = [&](uint32_t code, int size) {
        bits |= uint64_t(code) << held;
        held += size;
        for (; held >= 8; held -= 8, bits >>= 8) bytes += char(bits & 0xFF);
    };
    // For a minimum of 3 the clear code is 8, the end code 9 and the size 4 bits, so a clear comes
    // before every 6 literals. A longer group would let the reader's table fill up and its code
    // size grow.
    const int clear = 1 << minimum, size = minimum + 1, group = (1 << size) - clear - 2;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % size_t(group) == 0) put(uint32_t(clear), size);
        put(indices[i], size);
    }
    put(uint32_t(clear + 1), size);
    if (held) bytes += char(bits & 0xFF);
    // All the data goes into one sub-block, so it must not pass 255 bytes; 40 pixels at minimum 3
    // make 48 codes, or 24 bytes. The final zero ends the sub-blocks.
    return std::string(1, char(minimum)) + char(bytes.size()) + bytes + '\0';
}

std::string Screen(int width, int height, int bits) {
    std::string s = "GIF89a" + LE16(uint32_t(width)) + LE16(uint32_t(height)) + char(0x80 | (bits - 1)) + '\0' + '\0';
    for (int i = 0; i < (1 << bits); ++i) s += std::string{char(i * 40), char(i * 20), char(255 - i)};
    return s;
}

std::string Descriptor(int width, int height, int localBits) {
    std::string d =
        "," + LE32(0) + LE16(uint32_t(width)) + LE16(uint32_t(height)) + char(localBits ? 0x80 | (localBits - 1) : 0);
    for (int i = 0; localBits && i < (1 << localBits); ++i) d += std::string{char(i), char(i), char(i)};
    return d;
}
}  // namespace

int main(int argc, char** argv) {
    std::string dir = SeedFolder(argc, argv);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 40; ++i) pixels.push_back(uint8_t((i * 5) % 8));
    WriteSeed(dir, "literal.gif",
              Screen(8, 5, 3) + "!\xFE\x03" + "abc" + '\0' + Descriptor(8, 5, 0) + Stream(3, pixels) + ";");
    // Index 15 exists only in the local table of 16 colours; the screen's table has two.
    WriteSeed(dir, "local.gif", Screen(4, 2, 1) + Descriptor(4, 2, 4) + Stream(4, {1, 15, 3, 4, 5, 6, 7, 8}) + ";");
    // clear, 1, the next free code, end: the repeated first byte.
    WriteSeed(dir, "kwkwk.gif", Screen(3, 1, 2) + Descriptor(3, 1, 0) + std::string("\x02\x02\x8C\x0B\x00;", 6));
    WriteSeed(
        dir, "two.gif",
        Screen(2, 2, 2) + Descriptor(2, 2, 0) + Stream(2, {1, 2, 3, 0}) + Descriptor(1, 1, 0) + Stream(2, {3}) + ";");
    return 0;
}
