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
    if (image->Allocate(int32_t(width), int32_t(height), format) != IMAGE_OK) return false;

    const size_t w = size_t(width), bpp = size_t(image->bytesPerPixel);
    const size_t total = size_t(height) * planes * lineBytes;
    size_t pos = 128, n = 0;
    // Decoded byte n: line n / lineBytes (row, then plane), column n % lineBytes.
    auto put = [&](uint8_t value) {
        size_t line = n / lineBytes, column = n % lineBytes;
        ++n;
        if (column >= w) return;
        size_t row = line / planes, plane = line % planes;
        uint8_t* p = image->pixels + row * size_t(image->pitch) + column * bpp;
        if (planes == 1)
            *p = value;
        else
            p[2 - plane] = value;  // red, green, blue planes into blue, green, red bytes
    };
    while (n < total && pos < size) {
        uint8_t byte = data[pos++];
        if (byte >= 192) {
            if (pos >= size) break;
            uint8_t value = data[pos++];
            for (uint32_t i = 0; i < uint32_t(byte & 63) && n < total; ++i) put(value);
        } else {
            put(byte);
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

bool PcxCodec::Load(Image* image, const char* fileName, void*) {
    FileBytes file;
    if (!image || !file.Read(fileName)) return false;
    return LoadPcxMemory(image, file.data, file.size);
}
