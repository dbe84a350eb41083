#include "support/codecs/pcx_codec.h"

#include <cstring>

#include "support/codecs/codec_io.h"
#include "support/image.h"

bool LoadPcxMemory(Image* image, const uint8_t* data, size_t size) {
    if (!image || !data || size < 128) return false;
    if (data[0] != 10) return false;
    const uint32_t planes = data[65];
    if (planes != 1 && planes != 3) return false;
    const int64_t width = int64_t(ReadLE16(data + 8)) - int64_t(ReadLE16(data + 4)) + 1;
    const int64_t height = int64_t(ReadLE16(data + 10)) - int64_t(ReadLE16(data + 6)) + 1;
    if (width < 1 || height < 1) return false;
    // Plane rows are padded to an even length by every writer; the stored line length
    // says by how much (a file that gives less than the width is read at the width).
    const size_t lineBytes = ReadLE16(data + 66) >= width ? ReadLE16(data + 66) : size_t(width);
    const int32_t format = planes == 1 ? PIXEL_INDEXED8 : PIXEL_ARGB8888;
    // Every plane line must be in the file before the image is allocated: a run of two
    // bytes gives at most 63.
    if (!CanFill(size - 128, uint64_t(height) * planes * lineBytes * 2, 63)) return false;
    if (image->Allocate(int32_t(width), int32_t(height), format) != IMAGE_OK) return false;

    const size_t w = size_t(width);
    const size_t lines = size_t(height) * planes;
    const size_t step = planes == 1 ? 1 : 4;
    size_t pos = 128, line = 0, column = 0;
    // Plane lines come row by row (red, green, blue in turn for three planes, into the
    // third, second and first byte of each pixel); a run may cross into the next line.
    uint8_t* out = image->pixels + (planes == 1 ? 0 : 2);
    auto put = [&](uint8_t value, size_t count) {
        while (count > 0 && line < lines) {
            size_t n = lineBytes - column < count ? lineBytes - column : count;
            size_t end = column + n < w ? column + n : w;
            if (column < end) {
                if (step == 1)
                    std::memset(out + column, value, end - column);
                else
                    for (size_t x = column; x < end; ++x) out[x * 4] = value;
            }
            column += n;
            count -= n;
            if (column == lineBytes) {
                column = 0;
                if (++line < lines)
                    out =
                        image->pixels + (line / planes) * size_t(image->pitch) + (planes == 1 ? 0 : 2 - line % planes);
            }
        }
    };
    while (line < lines && pos < size) {
        uint8_t byte = data[pos++];
        if (byte >= 192) {
            if (pos >= size) break;
            put(data[pos++], byte & 63);
        } else {
            put(byte, 1);
        }
    }
    if (planes == 3) {
        for (size_t i = 0; i < size_t(image->pixelCount); ++i) image->pixels[i * 4 + 3] = 255;
    } else {
        // The palette follows the data after one marker byte.
        ++pos;
        for (size_t i = 0; i < PALETTE_BYTES && pos + i < size; ++i) image->palette[i] = data[pos + i];
    }
    return true;
}

bool PcxCodec::Load(Image* image, const char* fileName, void*) { return LoadWholeFile(image, fileName, LoadPcxMemory); }
