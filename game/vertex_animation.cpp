/*
 * Parses an animation from bytes laid out as a magic, a vertex count, a frame count and then the
 * frames, each led by its own number. LoadPVF reads the file and leaves the parsing to
 * LoadPVFFromMemory, which clears the old content first and sets the name last.
 */
#include "game/vertex_animation.h"

#include <cstdio>
#include <cstring>

#include "game/byte_cursor.h"
#include "game/log.h"
#include "support/codecs/codec_io.h"

bool LoadPVFFromMemory(VertexAnimation& animation, const uint8_t* data, size_t size, const char* fileName, Log* log) {
    animation.name[0] = '\0';
    // The bounds derive from the old frames and must go with them.
    animation.bounds.Reset();
    animation.frames.clear();
    animation.frameCount = animation.vertexCount = 0;
    ByteCursor in(data, size);
    char magic[7] = {};
    // The sixth byte has to be the zero that ends the word; the seventh array byte keeps the text
    // terminated for the comparison.
    if (!in.Take(magic, 6) || std::strcmp(magic, "QMPVF") != 0) return false;
    if (log) log->Printf("LoadPVF: %s, is %s", fileName, magic);
    int32_t vertices = 0, frames = 0;
    if (!in.Int32(vertices) || !in.Int32(frames)) return false;
    if (log) log->Printf("LoadPVF: file has %d frames with %d verts", frames, vertices);
    if (vertices < 0 || frames < 0) return false;
    animation.vertexCount = vertices;
    for (int32_t f = 0; f < frames; ++f) {
        // A position takes 12 bytes. Dividing what is left avoids an overflowing product: with 100
        // vertices, 1199 bytes give 99 and the frame is refused.
        int32_t number = -1;
        // A frame the file cannot hold whole is refused before anything is allocated for it.
        if (!in.Int32(number) || number != f || in.Left() / 12 < size_t(vertices)) {
            if (log) log->Printf("LoadPVF: frame %d failed..", f);
            return false;
        }
        std::vector<Vector3> positions(static_cast<size_t>(vertices));
        for (Vector3& p : positions) {
            // These results need no test, since the size check above has already made sure of the
            // bytes.
            in.Float(p.x);
            in.Float(p.y);
            in.Float(p.z);
        }
        animation.frames.push_back(std::move(positions));
        // Raised frame by frame, so it still matches frames when a later one fails.
        animation.frameCount = f + 1;
    }
    if (log) log->Printf("LoadPVF: File Loaded successfully");
    std::snprintf(animation.name, sizeof animation.name, "%s", fileName ? fileName : "");
    return true;
}

bool LoadPVF(VertexAnimation& animation, const char* fileName, Log* log) {
    FileBytes file;
    if (!file.Read(fileName, PVF_FILE_MAX_BYTES)) {
        animation.name[0] = '\0';
        return false;
    }
    return LoadPVFFromMemory(animation, file.data, file.size, fileName, log);
}
