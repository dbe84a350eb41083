/*
 * Walks a 3DS file held in memory as nested chunks and hands each chunk whose id is in
 * chunk_handlers_3ds to its handler. The loop, the readers and the handlers all work on the one
 * global reader_3ds, so data, position and limit must be set before the first read. The loop
 * narrows limit to the current chunk before a handler runs, and the readers stop there.
 */
#include "engine/reader_3ds.h"

#include <cstring>

#include "support/byte_order.h"

Reader3dsState reader_3ds;

void Reader3dsState::ClearScratch() {
    positions.clear();
    faces.clear();
    faceMaterials.clear();
    uvs.clear();
    // clear() alone keeps the capacity; shrink_to_fit asks for the memory of a large mesh back.
    positions.shrink_to_fit();
    faces.shrink_to_fit();
    faceMaterials.shrink_to_fit();
    uvs.shrink_to_fit();
}

uint32_t BytesLeft3ds() {
    const Reader3dsState& s = reader_3ds;
    return s.position < s.limit ? s.limit - s.position : 0;
}

void Skip3ds(uint32_t count) {
    uint32_t left = BytesLeft3ds();
    reader_3ds.position += count < left ? count : left;
}

namespace {
// Little-endian bytes at the read position, or zeros for what lies past the limit.
void ReadBytes(uint8_t* out, uint32_t count) {
    uint32_t left = BytesLeft3ds();
    uint32_t n = count < left ? count : left;
    std::memcpy(out, reader_3ds.data + reader_3ds.position, n);
    // A read cut short keeps the bytes it got: a 32-bit read with only 34 12 left gives 0x1234.
    std::memset(out + n, 0, count - n);
    reader_3ds.position += n;
}
}  // namespace

uint8_t ReadU8_3ds() {
    uint8_t b = 0;
    ReadBytes(&b, 1);
    return b;
}

uint16_t ReadU16_3ds() {
    uint8_t b[2];
    ReadBytes(b, 2);
    return uint16_t(ReadLE16(b));
}

uint32_t ReadU32_3ds() {
    uint8_t b[4];
    ReadBytes(b, 4);
    return ReadLE32(b);
}

float ReadFloat3ds() {
    uint32_t bits = ReadU32_3ds();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

Vector3 ReadVector3ds() {
    float x = ReadFloat3ds();
    float y = ReadFloat3ds();
    float z = ReadFloat3ds();
    return {x, y, z};
}

void Read3dsString() {
    Reader3dsState& s = reader_3ds;
    size_t kept = 0;
    while (s.position < s.limit) {
        char c = char(s.data[s.position++]);
        if (c == 0) break;
        // Characters that do not fit are still consumed, so the position ends up after the
        // terminator.
        if (kept < sizeof s.name - 1) s.name[kept++] = c;
    }
    s.name[kept] = 0;
}

void ConvertMatrixAxes(Matrix4& m) {
    float a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a[r][c] = m.At(r, c);
    const float rows[3][3] = {
        {a[0][0], -a[0][2], a[0][1]}, {-a[2][0], a[2][2], -a[2][1]}, {a[1][0], -a[1][2], a[1][1]}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.At(r, c) = rows[r][c];
}

void Read3dsChunks(uint32_t end) {
    Reader3dsState& s = reader_3ds;
    if (end > s.limit) end = s.limit;
    if (s.depth >= MAX_CHUNK_DEPTH) return;
    ++s.depth;
    uint32_t outerLimit = s.limit;
    while (s.position < end) {
        uint32_t start = s.position;
        // The previous pass left limit at its own chunk's end, where the next header would read as
        // zeros.
        s.limit = end;
        if (end - start < 6) break;  // not even a header fits
        uint16_t id = ReadU16_3ds();
        uint32_t length = ReadU32_3ds();
        // A length that cannot hold its header or reaches past the parent ends the
        // parent's loop: nothing after it can be trusted to line up.
        if (length < 6 || length > end - start) break;
        // The length counts the six header bytes: a chunk at 100 with length 20 ends at 120 and
        // leaves 14 bytes for its handler.
        uint32_t chunkEnd = start + length;
        s.limit = chunkEnd;
        for (const ChunkHandlerRow* row = chunk_handlers_3ds; row->id != CHUNK_TABLE_END; ++row) {
            if (row->id != id) continue;
            if (row->handler)
                row->handler(chunkEnd);
            else
                Read3dsChunks(chunkEnd);
            break;
        }
        // Whatever the handler read, the loop goes on after the chunk.
        s.position = chunkEnd;
    }
    s.limit = outerLimit;
    --s.depth;
}
