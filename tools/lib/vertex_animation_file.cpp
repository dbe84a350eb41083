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

bool VertexAnimationFile::Decode(std::string_view data, VertexAnimationFile& out) {
    out = {};
    if (data.size() < 14 || data.substr(0, 6) != std::string_view("QMPVF\0", 6)) return false;
    ByteReader r(data.substr(6));
    int vertices = r.I32();
    int frameCount = r.I32();
    if (vertices < 0 || frameCount < 0) return false;
    if (static_cast<size_t>(frameCount) * (4 + 12 * static_cast<size_t>(vertices)) > r.Remaining()) return false;
    out.vertexCount = vertices;
    for (int f = 0; f < frameCount; ++f) {
        if (r.I32() != f) return false;
        std::vector<Vector3> frame(vertices);
        for (Vector3& p : frame) p = r.Vec3();
        out.frames.push_back(std::move(frame));
    }
    return !r.Truncated();
}

}  // namespace content
