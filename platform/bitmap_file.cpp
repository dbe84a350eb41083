/*
 * Decodes a .bmp held in memory into a bitmap of the drawing layer. The headers are read and
 * checked first, then the palette, then the extent of the pixel data, so the row loop can index
 * the file without further checks. Each pixel, whatever its depth, becomes 0x00RRGGBB and is
 * written to a top-down 24-bit buffer, which SetDIBits copies into a new bitmap. Any failed check
 * returns null.
 */
#include "platform/bitmap_file.h"

#include <bit>
#include <vector>

#include "platform/file_read.h"

namespace platform {

namespace {

constexpr int32_t MAX_SIDE = 16384;
// The largest file the decoder takes: headers, masks and palette, then MAX_SIDE rows of
// MAX_SIDE 32-bit pixels (1 GiB); 64 KiB is left for the headers and what may follow.
constexpr size_t MAX_FILE_BYTES = size_t(MAX_SIDE) * size_t(MAX_SIDE) * 4 + 65536;
constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

// Little-endian reads from the file's bytes. U16 and U32 check nothing themselves, so a Has call
// must cover the range first.
struct Reader {
    const uint8_t* data;
    size_t size;
    // Subtracts instead of adding at + n, which could wrap around for a large offset taken from
    // the file.
    bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    uint16_t U16(size_t at) const { return uint16_t(data[at] | (data[at + 1] << 8)); }
    uint32_t U32(size_t at) const {
        return uint32_t(data[at]) | (uint32_t(data[at + 1]) << 8) | (uint32_t(data[at + 2]) << 16) |
               (uint32_t(data[at + 3]) << 24);
    }
};

// One channel through its mask, widened to 8 bits.
uint32_t Channel(uint32_t value, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask >> shift);
    uint32_t v = (value & mask) >> shift;
    uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    // Wider channels keep their top 8 bits; narrower ones are scaled with rounding, so full
    // intensity reaches 255. For 5 bits, 31 gives 255 and 16 gives (4080 + 15) / 31 = 132.
    if (bits > 8) return v >> (bits - 8);
    return max ? (v * 255u + max / 2) / max : 0;
}

}  // namespace

Bitmap DecodeBitmapFile(const uint8_t* bytes, size_t size) {
    Reader in{bytes, size};
    // 18 bytes cover the 14-byte file header and the size field of the header after it, the last
    // thing read before the size-specific checks.
    if (!bytes || !in.Has(0, 18) || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
    uint32_t pixelOffset = in.U32(10);
    uint32_t headerSize = in.U32(14);
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = BI_RGB, colours = 0;
    size_t paletteAt = 14 + size_t(headerSize);
    size_t entry = 4;
    uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    if (headerSize == 12) {
        if (!in.Has(14, 12)) return nullptr;
        width = in.U16(18);
        height = in.U16(20);
        bits = in.U16(24);
        // Palette entries after the 12-byte header have 3 bytes, without the fourth byte that the
        // later headers' entries carry.
        entry = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        if (!in.Has(14, headerSize)) return nullptr;
        width = int32_t(in.U32(18));
        // The height is signed: a negative value marks rows stored top first.
        height = int32_t(in.U32(22));
        bits = in.U16(28);
        compression = in.U32(30);
        colours = in.U32(46);
        if (compression == BI_BITFIELDS) {
            // Masks follow a 40-byte header; later headers hold them inside.
            size_t at = 14 + 40;
            if (!in.Has(at, 12)) return nullptr;
            for (int i = 0; i < 3; ++i) masks[i] = in.U32(at + 4 * size_t(i));
            if (headerSize == 40) paletteAt += 12;
        }
    } else {
        return nullptr;
    }
    bool topDown = height < 0;
    // Held in 64 bits, so even the lowest 32-bit value can be negated; the size check below then
    // refuses it.
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) return nullptr;
    if (compression == BI_BITFIELDS ? (bits != 16 && bits != 32) : compression != BI_RGB) return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
    // Uncompressed 16-bit pixels hold 5 bits per channel. Uncompressed 32-bit pixels keep the
    // default masks, which ignore the top byte.
    if (compression == BI_RGB && bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;

    std::vector<uint32_t> palette;
    if (bits <= 8) {
        // A colour count of 0 stands for the full table, for example 16 entries at 4 bits.
        uint32_t count = colours ? colours : 1u << bits;
        if (count > 256) count = 256;
        if (!in.Has(paletteAt, size_t(count) * entry)) return nullptr;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = bytes + paletteAt + size_t(i) * entry;
            palette.push_back((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
        }
    }
    // File rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes.
    size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    if (!in.Has(pixelOffset, stride * size_t(height))) return nullptr;

    // Top-down 24-bit rows for the drawing layer.
    size_t pitch = size_t(DibPitch(int32_t(width)));
    std::vector<uint8_t> rows(pitch * size_t(height), 0);
    for (int64_t row = 0; row < height; ++row) {
        // Bottom-up files store the last row first, so output row 0 reads stored row height - 1.
        const uint8_t* src = bytes + pixelOffset + size_t(topDown ? row : height - 1 - row) * stride;
        uint8_t* dst = rows.data() + size_t(row) * pitch;
        for (int64_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            if (bits <= 8) {
                size_t bit = size_t(x) * bits;
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, pixel 3 starts
                // at bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half.
                uint32_t index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A palette may be shorter than the depth allows; an index past its end becomes
                // black.
                pixel = index < palette.size() ? palette[index] : 0;
            } else if (bits == 24) {
                const uint8_t* p = src + size_t(x) * 3;
                pixel = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            } else {
                uint32_t value =
                    bits == 16 ? uint32_t(src[x * 2] | (src[x * 2 + 1] << 8)) : Reader{src + x * 4, 4}.U32(0);
                pixel = (Channel(value, masks[0]) << 16) | (Channel(value, masks[1]) << 8) | Channel(value, masks[2]);
            }
            dst[x * 3] = uint8_t(pixel);
            dst[x * 3 + 1] = uint8_t(pixel >> 8);
            dst[x * 3 + 2] = uint8_t(pixel >> 16);
        }
    }
    Bitmap bitmap = CreateCompatibleBitmap(int(width), int(height));
    DibHeader header;
    header.width = int32_t(width);
    // The negative height tells SetDIBits that the buffer is top-down.
    header.height = -int32_t(height);
    // SetDIBits returns the rows it wrote; a bitmap that did not get all of them is deleted, not
    // returned half filled.
    if (bitmap && SetDIBits(nullptr, bitmap, 0, int(height), rows.data(), header) != int(height)) {
        DeleteBitmap(bitmap);
        return nullptr;
    }
    return bitmap;
}

Bitmap LoadBitmapFile(const char* path) {
    if (!path) return nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, MAX_FILE_BYTES, &bytes)) return nullptr;
    return DecodeBitmapFile(bytes.data(), bytes.size());
}

}  // namespace platform
