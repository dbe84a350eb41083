/*
 * Writes ILBM pictures built by hand. Pixel indices are split into bit planes row by row,
 * optionally wrapped as byte runs, and then joined with a header, a palette and sometimes a CAMG
 * chunk inside one FORM.
 */
#include "fuzz/seed_fuzz_image_common.h"

#include <vector>

namespace {
// The stored size leaves out the padding byte: three bytes of data are recorded as 3 but take 12
// with the id, the size and the pad.
std::string Chunk(const char* id, const std::string& data) {
    std::string c = std::string(id, 4) + BE32(uint32_t(data.size())) + data;
    return data.size() % 2 ? c + '\0' : c;
}

// Planes interleaved per row, raw or with each row as one literal byte-run group.
std::string Ilbm(int width, int height, int planes, const std::vector<uint32_t>& indices, uint32_t camg,
                 bool compressed) {
    std::string header = BE16(uint32_t(width)) + BE16(uint32_t(height)) + LE32(0) + char(planes) + '\0' +
                         char(compressed) + std::string(9, '\0');
    // Each plane row is rounded up to 16 pixels, so a width of 17 takes 4 bytes.
    const size_t planeBytes = (size_t(width) + 15) / 16 * 2;
    std::string body;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int p = 0; p < planes; ++p) {
            std::string plane(planeBytes, '\0');
            for (int x = 0; x < width; ++x)
                if ((indices[size_t(y * width + x) % indices.size()] >> p) & 1)
                    plane[size_t(x) / 8] |= char(0x80 >> (x % 8));
            row += plane;
        }
        // The count byte is the length less one, so a row may hold at most 128 bytes over all its
        // planes.
        body += compressed ? char(row.size() - 1) + row : row;
    }
    std::string cmap;
    for (int i = 0; i < 32; ++i) cmap += std::string{char(i * 8), char(255 - i * 8), char(i * 3)};
    std::string chunks =
        Chunk("BMHD", header) + Chunk("CMAP", cmap) + (camg ? Chunk("CAMG", BE32(camg)) : "") + Chunk("BODY", body);
    // The FORM size includes the four bytes of "ILBM".
    return "FORM" + BE32(uint32_t(chunks.size() + 4)) + "ILBM" + chunks;
}
}  // namespace

int main(int argc, char** argv) {
    std::string dir = SeedFolder(argc, argv);
    WriteSeed(dir, "indexed.lbm", Ilbm(9, 3, 4, {0, 1, 2, 3, 15, 14}, 0, false));
    WriteSeed(dir, "packed.iff", Ilbm(17, 2, 5, {1, 7, 31, 4}, 0, true));
    // Indices 40 and 63 lie beyond the 32 colours of the palette.
    WriteSeed(dir, "ehb.iff", Ilbm(4, 2, 6, {40, 8, 63, 1}, 0x80, false));
    WriteSeed(dir, "ham6.ham", Ilbm(6, 1, 6, {3, 0x1F, 0x22, 0x39}, 0x800, true));
    WriteSeed(dir, "ham8.ham8", Ilbm(3, 2, 8, {0xBF, 0x41, 0xC0}, 0x800, false));
    WriteSeed(dir, "deep.ilbm", Ilbm(2, 2, 24, {0x112233, 0xFF00FF}, 0, true));
    return 0;
}
