/*
 * Walks a GIF held in memory block by block, skips extensions and decodes each picture into the
 * same Image, so a later one replaces an earlier one and one that fails to decode fails the load.
 * A single GifReader carries the position through headers, colour tables and LZW data, so each
 * step has to leave it where the next begins. The LZW decoder draws its bytes through SubBlock and
 * writes one palette index per pixel.
 */
#include "support/codecs/gif_codec.h"

#include <cstring>
#include <memory>
#include <new>

#include "support/codecs/codec_io.h"
#include "support/image.h"

namespace {

constexpr int32_t MAX_CODES = 4096;

// A table entry is a string kept as its last byte (suffix) and the code of what precedes it
// (prefix). It is therefore read out backwards, and the stack turns it round. The extra stack slot
// is for the string's first byte, pushed after the bounded walk.
struct LzwTables {
    uint8_t block[256];
    uint16_t prefix[MAX_CODES];
    uint8_t suffix[MAX_CODES];
    uint8_t stack[MAX_CODES + 1];
};

// The low three bits give the entry count, 0 for 2 entries up to 7 for 256, so `table` must hold
// 768 bytes.
bool ReadColourTable(GifReader* reader, uint32_t packed, uint8_t* table, uint32_t* entries) {
    *entries = 1u << ((packed & 7) + 1);
    for (uint32_t i = 0; i < *entries * 3; ++i)
        if (!reader->Byte(&table[i])) return false;
    return true;
}

// Ends on a cut-off file too, as SubBlock returns 0 once the data runs out.
void SkipSubBlocks(GifReader* reader) {
    uint8_t block[256];
    while (reader->SubBlock(block) != 0) {}
}

}  // namespace

uint32_t GifReader::SubBlock(uint8_t* block) {
    uint8_t length;
    if (!Byte(&length)) return 0;
    if (length == 0) return 0;
    // A block cut short by the end of the file is dropped whole, and moving to the end makes later
    // reads fail.
    if (size - position < length) {
        position = size;
        return 0;
    }
    std::memcpy(block, data + position, length);
    position += length;
    return length;
}

bool DecodeGifLzw(Image* image, GifReader* reader) {
    uint8_t* out = image->pixels;
    const size_t total = size_t(image->pixelCount);
    size_t done = 0;
    // Every exit below goes through here, so pixels that were not reached hold 0.
    auto finish = [&](bool complete) {
        if (done < total) std::memset(out + done, 0, total - done);
        return complete && done == total;
    };
    uint8_t minimum;
    // A code size above 11 would put the clear code beyond the 4096-entry tables.
    if (!reader->Byte(&minimum) || minimum > 11) return finish(false);
    auto tables = std::unique_ptr<LzwTables>(new (std::nothrow) LzwTables);
    if (!tables) return finish(false);
    uint16_t* prefix = tables->prefix;
    uint8_t* suffix = tables->suffix;
    uint8_t* stack = tables->stack;
    const int32_t clear = 1 << minimum, end = clear + 1;
    int32_t next = clear + 2, size = minimum + 1, mask = (1 << size) - 1;
    int32_t previous = -1, first = 0;
    for (int32_t i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = uint8_t(i);
    }
    // Codes are packed low bit first and may straddle sub-blocks, so leftover bits stay in `bits`
    // across a refill. At most 11 are held when a byte is added, so 32 bits suffice.
    uint32_t bits = 0, held = 0, blockLeft = 0, blockPos = 0;
    int32_t top = 0;
    bool failed = false;
    while (done < total) {
        while (top == 0) {
            while (held < uint32_t(size)) {
                if (blockPos == blockLeft) {
                    blockLeft = reader->SubBlock(tables->block);
                    blockPos = 0;
                    if (blockLeft == 0) return finish(false);
                }
                bits |= uint32_t(tables->block[blockPos++]) << held;
                held += 8;
            }
            int32_t code = int32_t(bits & uint32_t(mask));
            bits >>= size;
            held -= uint32_t(size);
            // A code may name the entry about to be made (code == next) but nothing beyond it,
            // which also keeps entries from before a clear out of use.
            if (code > next || code == end) return finish(false);
            if (code == clear) {
                next = clear + 2;
                size = minimum + 1;
                mask = (1 << size) - 1;
                previous = -1;
                continue;
            }
            if (previous < 0) {
                // After a clear only a literal can start a string.
                if (code >= clear) return finish(false);
                stack[top++] = suffix[code];
                previous = first = code;
                continue;
            }
            const int32_t incoming = code;
            // The code names the string this very step defines: the previous string followed by
            // its own first byte. That byte is pushed first because it comes out last. With
            // previous 5 and next 258, code 258 gives 5, 5.
            if (code == next) {
                stack[top++] = uint8_t(first);
                code = previous;
            }
            while (code > clear) {
                if (top >= MAX_CODES) {
                    failed = true;
                    break;
                }
                stack[top++] = suffix[code];
                code = prefix[code];
            }
            if (failed) return finish(false);
            first = suffix[code];
            stack[top++] = uint8_t(first);
            // A full table stays as it is until the next clear code: encoders may go on
            // without one, and those files are valid.
            if (next < MAX_CODES) {
                prefix[next] = uint16_t(previous);
                suffix[next] = uint8_t(first);
                ++next;
                // At a power of two the codes need one more bit: with 9-bit codes, 512 & 511 is 0
                // and the size becomes 10. It stays at 12 when the table is full.
                if ((next & mask) == 0 && next < MAX_CODES) {
                    ++size;
                    mask = mask * 2 + 1;
                }
            }
            previous = incoming;
        }
        out[done++] = stack[--top];
    }
    return finish(true);
}

bool LoadGifMemory(Image* image, const uint8_t* data, size_t size) {
    if (!image || !data || size < 6) return false;
    if (std::memcmp(data, "GIF87", 5) != 0 && std::memcmp(data, "GIF89", 5) != 0) return false;
    GifReader reader{data, size, 6};
    reader.Word();
    reader.Word();
    uint8_t packed = 0, ignored;
    reader.Byte(&packed);
    reader.Byte(&ignored);
    reader.Byte(&ignored);
    uint8_t global[768] = {};
    uint32_t globalEntries = 0;
    if ((packed & 0x80) && !ReadColourTable(&reader, packed, global, &globalEntries)) return false;

    bool loaded = false;
    uint8_t introducer;
    while (reader.Byte(&introducer) && introducer != ';') {
        if (introducer == '!') {
            reader.Byte(&ignored);
            SkipSubBlocks(&reader);
        } else if (introducer == ',') {
            reader.Word();
            reader.Word();
            uint32_t width = reader.Word(), height = reader.Word();
            uint8_t flags = 0;
            reader.Byte(&flags);
            uint8_t local[768] = {};
            // Without a local table the global one serves; with neither, this is 0 and no palette
            // entries are copied.
            uint32_t entries = globalEntries;
            const uint8_t* table = global;
            if (flags & 0x80) {
                if (!ReadColourTable(&reader, flags, local, &entries)) return false;
                table = local;
            }
            if (width == 0 || height == 0) return false;
            // A code of at most 12 bits gives at most 4096 pixels (2730 2/3 a byte): a
            // picture the rest of the file cannot fill fails before it is allocated.
            if (!CanFill(size - reader.position, uint64_t(width) * height * 3, 8192)) return false;
            if (image->Allocate(int32_t(width), int32_t(height), PIXEL_INDEXED8) != IMAGE_OK) return false;
            std::memcpy(image->palette, table, size_t(entries) * 3);
            if (!DecodeGifLzw(image, &reader)) return false;
            // What is left of the image's data (the end code, padding) is not block syntax.
            SkipSubBlocks(&reader);
            loaded = true;
        }
    }
    return loaded;
}

bool GifCodec::Load(Image* image, const char* fileName, void*) { return LoadWholeFile(image, fileName, LoadGifMemory); }
