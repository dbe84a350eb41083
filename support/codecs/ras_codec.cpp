#include "support/codecs/ras_codec.h"

#include <cstring>
#include <memory>
#include <new>

#include "support/codecs/codec_io.h"
#include "support/image.h"

namespace {

constexpr uint32_t RAS_MAGIC = 0x59A66A95;
constexpr uint32_t RAS_ENCODED = 2;  // run-length
constexpr uint32_t RAS_RGB = 3;      // 24-bit pixels as red, green, blue
constexpr uint32_t MAP_RGB = 1;

}  // namespace

bool LoadRasMemory(Image* image, const uint8_t* data, size_t size) {
    if (!image || !data || size < 32) return false;
    uint32_t field[8];
    for (int i = 0; i < 8; ++i) field[i] = ReadBE32(data + i * 4);
    const uint32_t width = field[1], height = field[2], depth = field[3], type = field[5];
    const uint32_t mapType = field[6], mapLength = field[7];
    if (field[0] != RAS_MAGIC) return false;
    if (depth != 1 && depth != 8 && depth != 24 && depth != 32) return false;
    if (type > 3 || mapType > 2 || mapLength > 768) return false;
    if (width < 1 || height < 1 || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) return false;
    const size_t rowBytes = ((size_t(width) * depth + 15) / 16) * 2;
    CodecDebugLine("%ux%ux%u", width, height, depth);

    size_t pos = 32;
    if (size - pos < mapLength) return false;
    const uint8_t* map = data + pos;
    pos += mapLength;
    // A colour map gives the palette of an 8-bit (or 1-bit) image; deeper images ignore it.
    const bool mapped = mapType == MAP_RGB && mapLength > 0 && depth <= 8;
    const int32_t format = depth <= 8 ? (mapped ? PIXEL_INDEXED8 : PIXEL_GRAY8) : PIXEL_RGB888;

    // The rows as stored, decoded from run-length first when needed. The rows (the last one
    // without its padding) are the data the file must bring before anything is allocated
    // (CanHalfFill): stored rows count as they stand, and a run of three bytes gives at most
    // 256. Rows a shorter file lacks stay zero.
    if (rowBytes > uint64_t(IMAGE_MAX_BYTES) / height) return false;
    const size_t bodyBytes = rowBytes * height;
    const size_t lastRow = (size_t(width) * depth + 7) / 8;
    std::unique_ptr<uint8_t[]> rows;
    const uint8_t* body = data + pos;
    size_t available = size - pos;
    const size_t needed = bodyBytes - rowBytes + lastRow;
    const uint64_t pictureBytes = PictureBytes(width, height, uint64_t(BytesPerPixel(format)));
    if (type == RAS_ENCODED ? !CanHalfFill(available, uint64_t(needed) * 3, pictureBytes, 256)
                            : !CanHalfFill(available, needed, pictureBytes))
        return false;
    if (type == RAS_ENCODED) {
        rows.reset(new (std::nothrow) uint8_t[bodyBytes]());
        if (!rows) return false;
        size_t n = 0;
        // The run state carries from row to row; a run stops at the end of the image.
        while (n < bodyBytes && pos < size) {
            uint8_t byte = data[pos++];
            if (byte != 0x80) {
                rows[n++] = byte;
                continue;
            }
            if (pos >= size) break;
            uint32_t count = data[pos++];
            if (count == 0) {
                rows[n++] = 0x80;
                continue;
            }
            if (pos >= size) break;
            uint8_t value = data[pos++];
            for (uint32_t i = 0; i <= count && n < bodyBytes; ++i) rows[n++] = value;
        }
        if (!CanHalfFill(n, needed, pictureBytes)) return false;
        body = rows.get();
        available = bodyBytes;
    }
    if (image->Allocate(int32_t(width), int32_t(height), format) != IMAGE_OK) return false;
    if (mapped) {
        const uint32_t n = mapLength / 3;
        for (uint32_t i = 0; i < n; ++i) {
            image->palette[i * 3] = map[i];
            image->palette[i * 3 + 1] = map[n + i];
            image->palette[i * 3 + 2] = map[2 * n + i];
        }
    }

    for (uint32_t y = 0; y < height && size_t(y) * rowBytes < available; ++y) {
        const uint8_t* src = body + size_t(y) * rowBytes;
        const size_t have = available - size_t(y) * rowBytes < rowBytes ? available - size_t(y) * rowBytes : rowBytes;
        uint8_t* out = image->pixels + size_t(y) * size_t(image->pitch);
        if (depth == 1) {
            for (uint32_t x = 0; x < width && x / 8 < have; ++x) {
                bool set = (src[x / 8] >> (7 - x % 8)) & 1;
                // A set bit is black. Grey images show a clear bit as white; with a
                // colour map the bit is the index.
                out[x] = mapped ? uint8_t(set) : (set ? 0 : 255);
            }
        } else if (depth == 8) {
            std::memcpy(out, src, have < width ? have : width);
        } else {
            const size_t step = depth / 8, skip = step - 3;  // 32-bit pixels lead with a pad byte
            for (uint32_t x = 0; x < width && (x + 1) * step <= have; ++x) {
                const uint8_t* p = src + x * step + skip;
                uint8_t* o = out + x * 3;
                if (type == RAS_RGB) {
                    o[0] = p[2];
                    o[1] = p[1];
                    o[2] = p[0];
                } else {
                    std::memcpy(o, p, 3);
                }
            }
        }
    }
    return true;
}

bool RasCodec::Load(Image* image, const char* fileName, void*) { return LoadWholeFile(image, fileName, LoadRasMemory); }

bool RasCodec::Save(Image* image, const char* fileName, void*) {
    if (!image || !fileName || !image->IsUsable() || !image->pixels) return false;
    const bool grey = image->format == PIXEL_GRAY8;
    const bool indexed = image->format == PIXEL_INDEXED8 && image->palette;
    CodecDebugLine(grey                            ? "safe gray"
                   : indexed                       ? "safe index"
                   : image->format == PIXEL_RGB888 ? "safe 24"
                                                   : "safe freak");
    // Grey and indexed images are written as they are, everything else in 24 bits.
    std::unique_ptr<Image> converted;
    const Image* source = grey || indexed ? image : ImageInFormat(image, PIXEL_RGB888, converted);
    if (!source) return false;
    const bool deep = source->format == PIXEL_RGB888;
    const uint32_t width = uint32_t(source->width), height = uint32_t(source->height);
    const uint32_t dataRow = deep ? width * 3 : width;
    const uint32_t rowBytes = dataRow + (dataRow & 1);
    ByteWriter out;
    out.bytes.reserve(32 + 768 + size_t(rowBytes) * height);
    out.BE32(RAS_MAGIC);
    out.BE32(width);
    out.BE32(height);
    out.BE32(deep ? 24 : 8);
    out.BE32(height * rowBytes);
    out.BE32(1);
    out.BE32(deep ? 0 : MAP_RGB);
    out.BE32(deep ? 0 : 768);
    if (!deep)
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 256; ++i)
                out.U8(source->format == PIXEL_GRAY8 ? uint32_t(i) : source->palette[i * 3 + c]);
    for (uint32_t y = 0; y < height; ++y) {
        out.Bytes(source->pixels + size_t(y) * size_t(source->pitch), dataRow);
        out.Zeros(rowBytes - dataRow);
    }
    return WriteImageFile(fileName, out.bytes);
}
