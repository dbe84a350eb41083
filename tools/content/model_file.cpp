// Until the project's 3DS writer lands this writes the chunk subset itself: materials with
// colour, texture, two-sided and shading; triangle meshes with vertices, mapping, an identity
// matrix, faces and material assignments; omni lights with colour and ranges.
#include "tools/content/model_file.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/lib/byte_writer.h"

namespace content {

namespace {

class ChunkWriter {
public:
    size_t Open(uint16_t id) {
        w.U16(id);
        size_t at = w.Size();
        w.U32(0);
        return at;
    }
    void Close(size_t at) { w.PatchU32(at, static_cast<uint32_t>(w.Size() - at + 2)); }
    ByteWriter w;
};

void Text(ByteWriter& w, const std::string& s) {
    w.Raw(s);
    w.U8(0);
}

// Engine (x, y, z) is file (-x, -z, y): the inverse of the reader's axis change.
void Point(ByteWriter& w, const Vector3& p) {
    w.F32(-p.x);
    w.F32(-p.z);
    w.F32(p.y);
}

}  // namespace

std::string EncodeModel3ds(const ContentModel& model) {
    ChunkWriter c;
    size_t main = c.Open(0x4D4D);
    size_t version = c.Open(0x0002);
    c.w.U32(3);
    c.Close(version);
    size_t editor = c.Open(0x3D3D);
    size_t meshVersion = c.Open(0x3D3E);
    c.w.U32(3);
    c.Close(meshVersion);

    for (const ModelMaterial& m : model.materials) {
        size_t mat = c.Open(0xAFFF);
        size_t name = c.Open(0xA000);
        Text(c.w, m.name);
        c.Close(name);
        size_t diffuse = c.Open(0xA020);
        size_t colour = c.Open(0x0011);
        auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        c.w.U8(byte(m.diffuse.x));
        c.w.U8(byte(m.diffuse.y));
        c.w.U8(byte(m.diffuse.z));
        c.Close(colour);
        c.Close(diffuse);
        if (m.twoSided) c.Close(c.Open(0xA081));
        size_t shading = c.Open(0xA100);
        c.w.U16(m.smooth ? 3 : 1);
        c.Close(shading);
        if (m.transparency > 0) {
            size_t transparency = c.Open(0xA050);
            size_t percent = c.Open(0x0030);
            c.w.U16(static_cast<uint16_t>(m.transparency));
            c.Close(percent);
            c.Close(transparency);
        }
        if (!m.texture.empty()) {
            size_t map = c.Open(0xA200);
            size_t file = c.Open(0xA300);
            Text(c.w, m.texture);
            c.Close(file);
            c.Close(map);
        }
        c.Close(mat);
    }

    for (const ModelMesh& mesh : model.meshes) {
        if (mesh.positions.size() > 65535 || mesh.faces.size() > 65535)
            throw std::runtime_error("mesh " + mesh.name + " is too large for one 3DS object");
        size_t object = c.Open(0x4000);
        Text(c.w, mesh.name);
        size_t trimesh = c.Open(0x4100);
        size_t vertices = c.Open(0x4110);
        c.w.U16(static_cast<uint16_t>(mesh.positions.size()));
        for (const Vector3& p : mesh.positions) Point(c.w, p);
        c.Close(vertices);
        if (!mesh.uvs.empty()) {
            size_t mapping = c.Open(0x4140);
            c.w.U16(static_cast<uint16_t>(mesh.uvs.size()));
            for (const TexCoord& t : mesh.uvs) {
                c.w.F32(t.u);
                c.w.F32(-t.v);
            }
            c.Close(mapping);
        }
        size_t matrix = c.Open(0x4160);
        const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        for (float f : identity) c.w.F32(f);
        c.Close(matrix);
        size_t faces = c.Open(0x4120);
        c.w.U16(static_cast<uint16_t>(mesh.faces.size()));
        // The reader turns stored (a, b, c) into corners (c, b, a).
        for (const ModelFace& f : mesh.faces) {
            c.w.U16(static_cast<uint16_t>(f.c));
            c.w.U16(static_cast<uint16_t>(f.b));
            c.w.U16(static_cast<uint16_t>(f.a));
            c.w.U16(0);
        }
        for (size_t m = 0; m < model.materials.size(); ++m) {
            std::vector<uint16_t> assigned;
            for (size_t i = 0; i < mesh.faces.size(); ++i)
                if (mesh.faces[i].material == static_cast<int>(m)) assigned.push_back(static_cast<uint16_t>(i));
            if (assigned.empty()) continue;
            size_t assign = c.Open(0x4130);
            Text(c.w, model.materials[m].name);
            c.w.U16(static_cast<uint16_t>(assigned.size()));
            for (uint16_t i : assigned) c.w.U16(i);
            c.Close(assign);
        }
        c.Close(faces);
        c.Close(trimesh);
        c.Close(object);
    }

    for (const ModelLight& l : model.lights) {
        size_t object = c.Open(0x4000);
        Text(c.w, l.name);
        size_t light = c.Open(0x4600);
        Point(c.w, l.position);
        size_t colour = c.Open(0x0010);
        c.w.F32(l.colour.x);
        c.w.F32(l.colour.y);
        c.w.F32(l.colour.z);
        c.Close(colour);
        size_t inner = c.Open(0x4659);
        c.w.F32(l.innerRange);
        c.Close(inner);
        size_t outer = c.Open(0x465A);
        c.w.F32(l.outerRange);
        c.Close(outer);
        size_t intensity = c.Open(0x465B);
        c.w.F32(l.intensity);
        c.Close(intensity);
        c.Close(light);
        c.Close(object);
    }
    c.Close(editor);
    c.Close(main);
    return c.w.Take();
}

}  // namespace content
