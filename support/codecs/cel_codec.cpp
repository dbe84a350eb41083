/*
 * Reads KiSS cells into grey images and writes grey cells. LoadCelMemory tells the two header
 * layouts apart by the "KiSS" mark, and both then share one path: check the depth, check that the
 * pixels are there, allocate, unpack. Save converts a copy where needed and builds the file in
 * memory before writing it.
 */
#include "support/codecs/cel_codec.h"

#include <cstring>
#include <memory>

#include "support/codecs/codec_io.h"
#include "support/image.h"

bool LoadCelMemory(Image* image, const uint8_t* data, size_t size) {
    if (!image || !data || size < 4) return false;
    uint32_t bits = 4, width, height;
    size_t pos;
    if (std::memcmp(data, "KiSS", 4) != 0) {
        // An old-style cell: just the size, 4 bits per pixel.
        width = ReadLE16(data);
        height = ReadLE16(data + 2);
        pos = 4;
    } else {
        if (size < 32) return false;
        bits = data[5];
        width = ReadLE16(data + 8);
        height = ReadLE16(data + 10);
        pos = 32;
    }
    if (bits != 4 && bits != 8) return false;
    // The pixels are stored as they are: a file too short for them fails before the image
    // is allocated.
    const size_t rowBytes = bits == 8 ? size_t(width) : (size_t(width) + 1) / 2;
    // The subtraction cannot wrap: each branch above has made sure the file holds at least pos
    // bytes.
    if (!CanFill(size - pos, uint64_t(rowBytes) * height)) return false;
    if (image->Allocate(int32_t(width), int32_t(height), PIXEL_GRAY8) != IMAGE_OK) return false;
    if (bits == 8) {
        CodecDebugLine("readin");
        size_t bytes = size_t(width) * height;
        std::memcpy(image->pixels, data + pos, bytes);
        CodecDebugLine("ok");
        return true;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = data + pos + y * rowBytes;
        uint8_t* out = image->pixels + size_t(y) * width;
        // The left pixel of a pair is the high half of the byte, and values are scaled by 16: 0xA3
        // gives 160, then 48.
        for (uint32_t x = 0; x < width; ++x) out[x] = uint8_t(((src[x / 2] >> (x % 2 ? 0 : 4)) & 15) * 16);
    }
    return true;
}

bool CelCodec::Load(Image* image, const char* fileName, void*) { return LoadWholeFile(image, fileName, LoadCelMemory); }

bool CelCodec::Save(Image* image, const char* fileName, void*) {
    if (!image || !fileName || !image->IsUsable() || !image->pixels) return false;
    if (image->width < 1 || image->height < 1 || image->width > 0xFFFF || image->height > 0xFFFF || !image->format)
        return false;
    std::unique_ptr<Image> grey;
    // The caller's image stays as it is; a converted copy belongs to grey, which must outlive
    // source.
    const Image* source = ImageInFormat(image, PIXEL_GRAY8, grey);
    if (!source) return false;
    ByteWriter out;
    out.Text("KiSS");
    out.U8(0x20);
    out.U8(8);
    out.LE16(0);
    out.LE16(uint32_t(source->width));
    out.LE16(uint32_t(source->height));
    // Fills the header from byte 12 up to 32, where the loader expects the pixels.
    out.Zeros(20);
    out.Bytes(source->pixels, size_t(source->width) * size_t(source->height));
    return WriteImageFile(fileName, out.bytes);
}
