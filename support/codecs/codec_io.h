// What the codecs share: whole-file reads through lstream, the byte order of file fields
// (image_bytes.h), plain-file writes and the debug channel of the codecs' diagnostics.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/byte_order.h"
#include "support/image.h"

class Image;

// A file's bytes, read whole. Every read is bounded by what its format can hold, so a huge
// file under a content name (a sparse gigabyte) costs no more than that bound.
class FileBytes {
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Reads a plain file or archive member of at most maxBytes; false when it does not open,
    // cannot be read or is longer (then nothing is allocated for it: the bound goes to the
    // stream's open, which refuses a longer member before reading it).
    bool Read(const char* fileName, size_t maxBytes);
    // Reads the file's first maxBytes (all of it when it is shorter): for a format whose
    // loader never looks past them. Of an archive member only those are read and decoded (a
    // compressed one is inflated no further), whatever its length.
    bool ReadHead(const char* fileName, size_t maxBytes);

    uint8_t* data = nullptr;
    size_t size = 0;
};

// The largest picture file a codec reads: a picture holds at most IMAGE_MAX_BYTES of pixels,
// and 64 KiB is left for headers, palettes and what may follow.
constexpr size_t PICTURE_FILE_MAX_BYTES = size_t(IMAGE_MAX_BYTES) + 65536;

// Whether `available` bytes of a file can fill `needed` bytes of picture when each of them
// gives at most `mostPerByte` bytes (1 for stored pixels, the best ratio of a packed
// stream otherwise). A codec refuses a picture its data cannot fill before allocating it,
// so a few bytes declaring a huge picture cost neither its memory nor its time.
inline bool CanFill(size_t available, uint64_t needed, uint64_t mostPerByte = 1) {
    return needed / mostPerByte + (needed % mostPerByte ? 1 : 0) <= available;
}

// The bytes a picture of width x height takes at `bytesPerPixel` (at most 4), or the
// largest count when that is more than any picture can take.
inline uint64_t PictureBytes(uint64_t width, uint64_t height, uint64_t bytesPerPixel) {
    if (height && width > (UINT64_MAX / 4) / height) return UINT64_MAX;
    return width * height * bytesPerPixel;
}

// Where a file cut short stops loading. The bitmap, pixmap and Sun raster loaders show a
// file that lost some of its rows, the rest of the picture zero (`needed` is the data of
// the whole picture, at `mostPerByte` as above). They refuse a picture only where it would
// cost both more than twice the bytes of data its file brings and more than
// HALF_FILL_FREE_BYTES, and that data cannot fill at least half of it: 1-bit and
// run-length data may fill a picture many times their size. So a picture of a few MiB
// shows whatever part of its file is there, a larger one cut short by less than half
// shows, and a few bytes declaring a huge picture stay refused (the 43-byte Sun raster
// declaring 8000 x 8000).
constexpr uint64_t HALF_FILL_FREE_BYTES = uint64_t(8) << 20;
inline bool CanHalfFill(size_t available, uint64_t needed, uint64_t pictureBytes, uint64_t mostPerByte = 1) {
    if (pictureBytes <= HALF_FILL_FREE_BYTES || pictureBytes / 2 <= available) return true;
    return CanFill(available, needed / 2 + needed % 2, mostPerByte);
}

// A codec's Load: reads the file whole and decodes it with `decode`; false for a missing
// image or a file that cannot be read.
bool LoadWholeFile(Image* image, const char* fileName, bool (*decode)(Image*, const uint8_t*, size_t));

// What a writer writes from: the image itself when it has `format`, otherwise a copy
// converted to it and kept in `copy`; null when that copy cannot be made.
const Image* ImageInFormat(Image* image, int32_t format, std::unique_ptr<Image>& copy);

// A file being assembled in memory before it is written.
class ByteWriter {
public:
    void U8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    void LE16(uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void LE32(uint32_t v) {
        LE16(v);
        LE16(v >> 16);
    }
    void BE32(uint32_t v) {
        U8(v >> 24);
        U8(v >> 16);
        U8(v >> 8);
        U8(v);
    }
    void Text(const char* text) {
        while (*text) U8(uint8_t(*text++));
    }
    void Bytes(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
    void Zeros(size_t n) { bytes.resize(bytes.size() + n, 0); }

    std::vector<uint8_t> bytes;
};

// Writes a plain file (binary, replacing what was there once it is whole); false when it
// cannot be written, and then nothing of it is left.
bool WriteImageFile(const char* fileName, const std::vector<uint8_t>& bytes);

// A diagnostic line of a codec; shown on the standard error stream only while the
// environment variable TAVRINEL_IMAGE_DEBUG is set.
void CodecDebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
