/*
 * Turns bitmap bytes into an Image and an Image back into bitmap bytes. Loading goes through
 * LoadWholeFile, which hands the file's bytes to LoadBmpMemory; the header checks and the size
 * test come before the allocation, then the palette and the pixels are filled in. Saving builds
 * the whole file in a ByteWriter and writes it out as the last step, so a refused image never
 * touches the file.
 */
#include "support/codecs/bmp_codec.h"

#include <cstring>

#include "support/codecs/codec_io.h"
#include "support/image.h"
#include "support/image_convert.h"

namespace {
constexpr size_t FILE_HEADER = 14;
constexpr size_t INFO_HEADER = 40;
}  // namespace

bool LoadBmpMemory(Image* image, const uint8_t* data, size_t size) {
    if (!image || !data || size < FILE_HEADER + INFO_HEADER) return false;
    if (data[0] != 'B' || data[1] != 'M' || ReadLE32(data + 2) != size) return false;
    const uint8_t* info = data + FILE_HEADER;
    if (ReadLE32(info) != INFO_HEADER || ReadLE16(info + 12) != 1) return false;
    uint32_t bits = ReadLE16(info + 14);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    int32_t widthField = int32_t(ReadLE32(info + 4));
    int32_t heightField = int32_t(ReadLE32(info + 8));
    // Widened before the sign is dropped: -2147483648 has no positive 32-bit counterpart, so it
    // becomes 2147483648 here and fails the INT32_MAX test.
    int64_t width = widthField < 0 ? -int64_t(widthField) : widthField;
    int64_t height = heightField < 0 ? -int64_t(heightField) : heightField;
    if (width > INT32_MAX || height > INT32_MAX) return false;
    int32_t format = bits <= 8 ? PIXEL_INDEXED8 : int32_t(bits);
    // The rows (the last one without its padding) are the data the file must bring before
    // the image is allocated (CanHalfFill); rows a shorter file lacks stay zero.
    const uint32_t offset = ReadLE32(data + 10);
    // An offset at or past the end counts as no data, which keeps the unsigned subtraction from
    // wrapping.
    const size_t available = offset < size ? size - offset : 0;
    // Stored rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    const uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
    // The tests for an empty width or height must come first: they keep height - 1 from going
    // negative before its cast to unsigned.
    if (width < 1 || height < 1 ||
        !CanHalfFill(available, rowBytes * uint64_t(height - 1) + (uint64_t(width) * bits + 7) / 8,
                     PictureBytes(uint64_t(width), uint64_t(height), uint64_t(BytesPerPixel(format)))))
        return false;
    if (image->Allocate(int32_t(width), int32_t(height), format) != IMAGE_OK) return false;

    if (bits <= 8) {
        size_t entries = size_t(1) << bits;
        const uint8_t* table = info + INFO_HEADER;
        // File entries are four bytes with blue first, the image's are three with red first. A
        // table cut off by the end of the file fills just the entries it has.
        for (size_t i = 0; i < entries && FILE_HEADER + INFO_HEADER + i * 4 + 4 <= size; ++i) {
            image->palette[i * 3] = table[i * 4 + 2];
            image->palette[i * 3 + 1] = table[i * 4 + 1];
            image->palette[i * 3 + 2] = table[i * 4];
        }
    }

    const uint8_t* pixels = offset < size ? data + offset : data + size;
    const size_t bpp = size_t(image->bytesPerPixel);
    const bool topDown = heightField < 0, mirrored = widthField < 0;
    for (int64_t row = 0; row < height && size_t(row) * rowBytes < available; ++row) {
        const uint8_t* src = pixels + size_t(row) * rowBytes;
        size_t have = available - size_t(row) * rowBytes;
        if (have > rowBytes) have = rowBytes;
        // Rows are stored bottom up unless the height is negative: of 10 rows, stored row 0 lands
        // in row 9.
        int64_t y = topDown ? row : height - 1 - row;
        uint8_t* dst = image->pixels + size_t(y) * size_t(image->pitch);
        for (int64_t x = 0; x < width; ++x) {
            int64_t dx = mirrored ? width - 1 - x : x;
            uint8_t* out = dst + size_t(dx) * bpp;
            if (bits < 8) {
                // The leftmost pixel sits in the high bits: at 4 bits, x = 3 gives bit 12, so byte
                // 1 is shifted by 8 - 4 - 4 = 0.
                size_t bit = size_t(x) * bits;
                if (bit / 8 >= have) break;
                uint32_t byte = src[bit / 8];
                *out = uint8_t((byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
            } else {
                if (size_t(x + 1) * bpp > have) break;
                std::memcpy(out, src + size_t(x) * bpp, bpp);
            }
        }
    }
    return true;
}

bool BmpCodec::Load(Image* image, const char* fileName, void*) { return LoadWholeFile(image, fileName, LoadBmpMemory); }

bool BmpCodec::Save(Image* image, const char* fileName, void*) {
    if (!image || !fileName || !image->IsUsable() || !image->pixels) return false;
    const int32_t format = image->format;
    const bool indexed = format == PIXEL_INDEXED8;
    if (indexed ? !image->palette
                : !(format == PIXEL_ARGB1555 || format == PIXEL_RGB565 || format == PIXEL_RGB888 ||
                    format == PIXEL_ARGB8888))
        return false;
    const uint32_t width = uint32_t(image->width), height = uint32_t(image->height);
    const uint32_t dataRow = indexed ? width : width * 3;
    const uint32_t rowBytes = (dataRow + 3) & ~3u;
    // 14 + 40 header bytes, plus 256 palette entries of 4 bytes when indexed: 54 + 1024 = 1078.
    const uint32_t offset = indexed ? 1078 : 54;
    ByteWriter out;
    out.bytes.reserve(offset + size_t(rowBytes) * height);
    out.Text("BM");
    out.LE32(offset + rowBytes * height);
    out.LE16(0);
    out.LE16(0);
    out.LE32(offset);
    out.LE32(40);
    out.LE32(width);
    out.LE32(height);
    out.LE16(1);
    out.LE16(indexed ? 8 : 24);
    out.LE32(0);
    out.LE32(indexed ? uint32_t(image->pixelCount) : rowBytes * height);
    out.Zeros(16);
    if (indexed)
        for (int i = 0; i < 256; ++i) {
            out.U8(image->palette[i * 3 + 2]);
            out.U8(image->palette[i * 3 + 1]);
            out.U8(image->palette[i * 3]);
            out.U8(0);
        }
    // Indices and 24-bit pixels are copied, the others go through their row converter to
    // blue, green, red; the padding stays zero.
    void (*toRow)(uint8_t*, const uint8_t*, int32_t) = format == PIXEL_ARGB1555   ? ConvertRow15To24
                                                       : format == PIXEL_RGB565   ? ConvertRow16To24
                                                       : format == PIXEL_ARGB8888 ? ConvertRow32To24
                                                                                  : CopyRow;
    // Last row first, because the positive height in the header means bottom up.
    for (uint32_t row = height; row-- > 0;) {
        // Kept as an index, not a pointer: Zeros can move the buffer as it grows.
        const size_t at = out.bytes.size();
        out.Zeros(rowBytes);
        toRow(out.bytes.data() + at, image->pixels + size_t(row) * size_t(image->pitch), image->pitch);
    }
    return WriteImageFile(fileName, out.bytes);
}
