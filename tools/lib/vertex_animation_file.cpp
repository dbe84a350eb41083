/*
 * Writes the vertex and frame counts, then each frame as its index and positions; every frame must
 * hold at least vertexCount positions.
 */
#include "tools/lib/vertex_animation_file.h"

#include "tools/lib/byte_writer.h"

namespace content {

std::string VertexAnimationFile::Encode() const {
    ByteWriter w;
    w.Raw(std::string_view("QMPVF\0", 6));
    w.I32(vertexCount);
    w.I32(static_cast<int>(frames.size()));
    for (size_t f = 0; f < frames.size(); ++f) {
        w.I32(static_cast<int>(f));
        for (int v = 0; v < vertexCount; ++v) w.Vec3(frames[f][v]);
    }
    return w.Take();
}

}  // namespace content
