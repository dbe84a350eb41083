/*
 * Turns a model description into the nested chunks of a 3DS file, all in memory, and then saves
 * the bytes. EncodeModel3ds drives the work: materials, fog, meshes, cameras and lights go into
 * the editor section, and the nodes with their key tracks into the keyframer section after it.
 * Each helper appends to the one shared chunk builder and closes the chunks it opened, except
 * BeginTrack, whose caller closes the track. Values pass through the inverse of the reader's
 * conversion just before they are written. Mesh vertices also depend on the nodes, because a
 * node's pivot has to be added to them first.
 */
#include "tools/lib/model_3ds_writer.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>

// ---- Chunk builder -------------------------------------------------------------------

void ChunkBuilder3ds::Begin(uint16_t id) {
    // The stack holds where each open chunk starts, so chunks can nest to any depth and End closes
    // the innermost one.
    open.push_back(bytes.size());
    U16(id);
    U32(0);  // the length, filled in by End
}

void ChunkBuilder3ds::End() {
    if (open.empty()) return;
    size_t start = open.back();
    open.pop_back();
    // The length counts from the chunk's id, so it covers the 6-byte header and all nested chunks;
    // an empty chunk has length 6.
    uint32_t length = uint32_t(bytes.size() - start);
    // The length field sits behind the 2-byte id and is patched low byte first.
    for (int i = 0; i < 4; ++i) bytes[start + 2 + size_t(i)] = uint8_t(length >> (8 * i));
}

void ChunkBuilder3ds::U16(uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
}

void ChunkBuilder3ds::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
}

void ChunkBuilder3ds::Float(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void ChunkBuilder3ds::Vector(const Vector3& v) {
    Float(v.x);
    Float(v.y);
    Float(v.z);
}

void ChunkBuilder3ds::String(const std::string& s) {
    // Strings in the file end at the first zero byte, so text behind an embedded zero would be
    // read as the next field. An empty string still writes its terminator.
    for (char c : s) {
        if (c == 0) break;
        bytes.push_back(uint8_t(c));
    }
    bytes.push_back(0);
}

// ---- Conventions ---------------------------------------------------------------------

// The reader turns a file matrix M into C^T M C; this is C X C^T.
Matrix4 FileAxesOf(const Matrix4& x) {
    // Each file axis is an engine axis, possibly negated: file y is engine -z, so row 1 is the
    // negated engine z row with its components put through the vector mapping. The translation is
    // not carried over; WriteMesh writes it separately.
    Matrix4 m;
    m.SetRow(0, {x.At(0, 0), x.At(0, 2), -x.At(0, 1)});
    m.SetRow(1, {x.At(2, 0), x.At(2, 2), -x.At(2, 1)});
    m.SetRow(2, {-x.At(1, 0), -x.At(1, 2), x.At(1, 1)});
    return m;
}

namespace {
constexpr float DEGREES_PER_RADIAN = 180.0f / std::numbers::pi_v<float>;

// The reader multiplies the roll it reads by this.
constexpr float ROLL_FACTOR = -0.017453294f;
// And the light intensity by this.
constexpr float INTENSITY_FACTOR = 1.8f;

uint8_t ColourByte(float c) {
    // Rounding comes before the clamp, so 0.5 becomes 127.5 and then 128, while values outside
    // 0..1 end at 0 or 255 instead of wrapping in the byte.
    float scaled = std::round(c * 255.0f);
    return uint8_t(scaled < 0 ? 0 : scaled > 255 ? 255 : scaled);
}

void WriteColourChunk(ChunkBuilder3ds& out, const Vector3& colour) {
    out.Begin(0x0010);
    out.Vector(colour);
    out.End();
}

void WriteMaterial(ChunkBuilder3ds& out, const Model3ds::Material& m) {
    out.Begin(0xafff);
    out.Begin(0xa000);
    out.String(m.name);
    out.End();
    out.Begin(0xa020);
    out.Begin(0x0011);  // 24-bit colour, the first sub-chunk
    out.U8(ColourByte(m.diffuse.x));
    out.U8(ColourByte(m.diffuse.y));
    out.U8(ColourByte(m.diffuse.z));
    out.End();
    out.End();
    // A map's file name sits in a chunk of its own inside the map chunk; an empty name writes
    // neither.
    auto map = [&out](uint16_t id, const std::string& file) {
        if (file.empty()) return;
        out.Begin(id);
        out.Begin(0xa300);
        out.String(file);
        out.End();
        out.End();
    };
    map(0xa200, m.texture);
    map(0xa33a, m.texture2);
    map(0xa210, m.opacityMap);  // after the first texture, whose alpha it becomes
    if (m.twoSided) out.Empty(0xa081);
    out.Begin(0xa100);
    // Any shading value other than 1 is stored as smooth.
    out.U16(m.shading == 1 ? 1 : 2);
    out.End();
    if (m.transparency != 0) {
        out.Begin(0xa050);
        out.Begin(0x0030);  // integer percentage
        out.U16(uint16_t(m.transparency));
        out.End();
        out.End();
    }
    if (m.additive) out.Empty(0xa083);
    out.End();
}

// The pivots that the keyframer will subtract from the meshes' vertices, by object name.
std::map<std::string, Vector3> MeshPivots(const Model3ds& model) {
    // Dummy nodes are left out because they stand for no mesh. If several nodes carry the same
    // name, the first pivot is kept.
    std::map<std::string, Vector3> pivots;
    for (const Model3ds::Node& node : model.nodes)
        if (node.kind == Model3ds::NodeKind::Object && node.dummyName.empty() && node.hasPivot)
            pivots.try_emplace(node.name, node.pivot);
    return pivots;
}

void WriteMesh(ChunkBuilder3ds& out, const std::map<std::string, Vector3>& pivots, const Model3ds::Mesh& mesh) {
    out.Begin(0x4000);
    out.String(mesh.name);
    out.Begin(0x4100);

    auto found = pivots.find(mesh.name);
    const Vector3 pivot = found != pivots.end() ? found->second : Vector3();
    out.Begin(0x4110);
    // The file stores counts and corner indices in 16 bits, so a mesh may have at most 65535
    // vertices, and the same limit holds for its faces.
    out.U16(uint16_t(mesh.vertices.size()));
    // The pivot belongs to the object's own frame, so it is added before the frame is applied.
    // With an identity frame, vertex (1, 0, 0) and pivot (2, 0, 0) give (3, 0, 0), stored with
    // file x = -3; the reader gets back to 3 and the keyframer subtracts 2.
    for (const Vector3& v : mesh.vertices) out.Vector(FileAxesOf(v.Plus(pivot).Transformed(mesh.frame)));
    out.End();

    if (!mesh.uvs.empty()) {
        out.Begin(0x4140);
        out.U16(uint16_t(mesh.uvs.size()));
        for (const TexCoord& t : mesh.uvs) {
            out.Float(t.u);
            out.Float(-t.v);  // the reader flips v
        }
        out.End();
    }

    out.Begin(0x4160);
    // Three axis rows and then the origin, in the same axes as the vertices above, so that the
    // reader can undo the frame exactly.
    Matrix4 m = FileAxesOf(mesh.frame);
    for (int row = 0; row < 3; ++row) out.Vector(m.Row(row));
    out.Vector(FileAxesOf(mesh.frame.Translation()));
    out.End();

    if (!mesh.faces.empty()) {
        out.Begin(0x4120);
        out.U16(uint16_t(mesh.faces.size()));
        for (const Model3ds::Face& f : mesh.faces) {
            // The reader reverses the corners.
            out.U16(f.corners[2]);
            out.U16(f.corners[1]);
            out.U16(f.corners[0]);
            out.U16(uint16_t((f.wrapU ? 0x0008 : 0) | (f.wrapV ? 0x0800 : 0)));
        }
        // Faces are grouped by material, since the file lists face numbers per material and not a
        // material per face. The map sorts by name, so a separate list keeps the order of first
        // use. Faces without a material join no group.
        std::map<std::string, std::vector<uint16_t>> assigned;
        std::vector<std::string> order;
        for (size_t i = 0; i < mesh.faces.size(); ++i) {
            const std::string& name = mesh.faces[i].material;
            if (name.empty()) continue;
            if (!assigned.count(name)) order.push_back(name);
            assigned[name].push_back(uint16_t(i));
        }
        for (const std::string& name : order) {
            // The groups are sub-chunks of the face chunk and must be written before it is closed.
            out.Begin(0x4130);
            out.String(name);
            out.U16(uint16_t(assigned[name].size()));
            for (uint16_t face : assigned[name]) out.U16(face);
            out.End();
        }
        out.End();
    }
    out.End();
    out.End();
}

// A fieldOfView of 1 gives a lens of 2 * atan(1), or 90 degrees; larger values give a narrower
// view.
void WriteCamera(ChunkBuilder3ds& out, const Model3ds::Camera& c) {
    out.Begin(0x4000);
    out.String(c.name);
    out.Begin(0x4700);
    out.Vector(FileAxesOf(c.position));
    out.Vector(FileAxesOf(c.target));
    out.Float(c.bank);
    // The lens is the full viewing angle in degrees; the engine keeps cot(angle / 2).
    out.Float(2.0f * std::atan(1.0f / c.fieldOfView) * DEGREES_PER_RADIAN);
    if (c.writeRanges) {
        out.Begin(0x4720);
        out.Float(c.nearDistance);
        out.Float(c.farDistance);
        out.End();
    }
    out.End();
    out.End();
}

void WriteLight(ChunkBuilder3ds& out, const Model3ds::Light& l) {
    out.Begin(0x4000);
    out.String(l.name);
    out.Begin(0x4600);
    out.Vector(FileAxesOf(l.position));
    if (l.writeColour) WriteColourChunk(out, l.colour);
    if (l.writeRanges) {
        out.Begin(0x4659);
        out.Float(l.innerRange);
        out.End();
        out.Begin(0x465a);
        out.Float(l.range);
        out.End();
    }
    if (l.writeIntensity) {
        out.Begin(0x465b);
        // The reader's multiplication restores the node's value: 3.96 is stored as 2.2 and comes
        // back as 3.96.
        out.Float(l.intensity / INTENSITY_FACTOR);
        out.End();
    }
    out.End();
    out.End();
}

// Starts a key, with the value to be written by the caller right after it. Only non-zero spline
// values are stored, and bit i of the flags announces value i: a bias and an easeFrom alone give
// bits 2 and 4, flags 0x14, followed by two floats in that order.
void WriteKeyHeader(ChunkBuilder3ds& out, uint16_t frame, const Model3ds::Spline& s) {
    out.U16(frame);
    const float values[5] = {s.tension, s.continuity, s.bias, s.easeTo, s.easeFrom};
    uint16_t flags = 0;
    for (int i = 0; i < 5; ++i)
        if (values[i] != 0) flags |= uint16_t(1u << i);
    out.U16(0);  // the upper half of the frame number
    out.U16(flags);
    for (int i = 0; i < 5; ++i)
        if (values[i] != 0) out.Float(values[i]);
}

// Leaves the track chunk open: the caller must write exactly `count` keys and then call End.
void BeginTrack(ChunkBuilder3ds& out, uint16_t id, size_t count) {
    out.Begin(id);
    out.U16(0);  // flags
    out.U32(0);
    out.U32(0);
    out.U32(uint32_t(count));
}

void WriteNode(ChunkBuilder3ds& out, const Model3ds::Node& node) {
    uint16_t id = 0xb002;
    if (node.kind == Model3ds::NodeKind::Camera) id = 0xb003;
    if (node.kind == Model3ds::NodeKind::Target) id = 0xb004;
    if (node.kind == Model3ds::NodeKind::Light) id = 0xb005;
    out.Begin(id);
    out.Begin(0xb030);
    out.U16(node.id);
    out.End();
    out.Begin(0xb010);
    // A dummy has the same fixed name in every header; its real name follows in a chunk of its
    // own.
    out.String(node.dummyName.empty() ? node.name : "$$$DUMMY");
    out.U16(0);
    out.U16(0);
    out.U16(node.parent);
    out.End();
    if (!node.dummyName.empty()) {
        out.Begin(0xb011);
        out.String(node.dummyName);
        out.End();
    }
    if (node.hasPivot) {
        out.Begin(0xb013);
        out.Vector(FileAxesOf(node.pivot));
        out.End();
    }
    if (!node.position.empty()) {
        BeginTrack(out, 0xb020, node.position.size());
        for (const auto& k : node.position) {
            WriteKeyHeader(out, k.frame, k.spline);
            out.Vector(FileAxesOf(k.value));
        }
        out.End();
    }
    if (!node.rotation.empty()) {
        BeginTrack(out, 0xb021, node.rotation.size());
        Quaternion previous;  // the first key turns from the identity
        for (const auto& k : node.rotation) {
            // absolute = relative (x) previous, so relative = absolute (x) inverse(previous).
            Quaternion inverse = previous;
            inverse.Invert();
            Quaternion relative;
            k.rotation.Multiply(relative, inverse);
            // This keeps the absolute rotation, not the relative one. Keys at 30 and 90 degrees
            // about one axis are therefore stored as turns of 30 and 60.
            previous = k.rotation;
            Quaternion q = FileAxesOf(relative);
            // Rounding can push w slightly past 1, where acos would return NaN.
            float w = q.w < -1 ? -1 : q.w > 1 ? 1 : q.w;
            float angle = 2.0f * std::acos(w);
            float s = std::sin(angle / 2);
            // Without a turn the sine is near zero and the division would blow up. The axis does
            // not matter then, so a fixed unit vector is used.
            Vector3 axis = std::fabs(s) > 1e-7f ? Vector3(q.x / s, q.y / s, q.z / s) : Vector3(0, 0, 1);
            WriteKeyHeader(out, k.frame, k.spline);
            out.Float(angle);
            out.Vector(axis);
        }
        out.End();
    }
    if (!node.fov.empty()) {
        BeginTrack(out, 0xb023, node.fov.size());
        for (const auto& k : node.fov) {
            WriteKeyHeader(out, k.frame, k.spline);
            // Written unchanged, because these keys are already in degrees, unlike a camera's
            // fieldOfView.
            out.Float(k.value);
        }
        out.End();
    }
    if (!node.roll.empty()) {
        BeginTrack(out, 0xb024, node.roll.size());
        for (const auto& k : node.roll) {
            WriteKeyHeader(out, k.frame, k.spline);
            // Radians become negative degrees, so that the reader's factor brings them back: 0.5
            // is stored as about -28.65.
            out.Float(k.value / ROLL_FACTOR);
        }
        out.End();
    }
    out.End();
}
}  // namespace

std::vector<uint8_t> EncodeModel3ds(const Model3ds& model) {
    ChunkBuilder3ds out;
    out.Begin(0x4d4d);
    out.Begin(0x0002);
    out.U32(3);
    out.End();

    out.Begin(0x3d3d);
    out.Begin(0x3d3e);
    out.U32(3);
    out.End();
    out.Begin(0x0100);  // master scale, which the engine skips
    out.Float(1.0f);
    out.End();
    for (const auto& m : model.materials) WriteMaterial(out, m);
    if (model.fog.present) {
        out.Begin(0x2200);
        out.Float(model.fog.nearPlane);
        out.Float(model.fog.nearDensity);
        out.Float(model.fog.farPlane);
        out.Float(model.fog.farDensity);
        if (model.fog.writeColour) WriteColourChunk(out, model.fog.colour);
        out.End();
    }
    // Independent of the fog chunk above: fog can be described without being switched on, and the
    // other way round.
    if (model.fog.enabled) out.Empty(0x2201);
    // Collected before any mesh is written, although the nodes themselves come last in the file.
    const std::map<std::string, Vector3> pivots = MeshPivots(model);
    for (const auto& m : model.meshes) WriteMesh(out, pivots, m);
    for (const auto& c : model.cameras) WriteCamera(out, c);
    for (const auto& l : model.lights) WriteLight(out, l);
    out.End();

    if (model.keyframer || !model.nodes.empty()) {
        out.Begin(0xb000);
        out.Begin(0xb00a);  // header: revision, file name, animation length
        out.U16(5);
        out.String("MAXSCENE");
        out.U32(model.endFrame);
        out.End();
        out.Begin(0xb008);
        out.U32(model.startFrame);
        out.U32(model.endFrame);
        out.End();
        for (const auto& node : model.nodes) WriteNode(out, node);
        out.End();
    }
    out.End();
    // By now each Begin has met its End, so all lengths are filled in.
    return out.bytes;
}

bool WriteModel3ds(const Model3ds& model, const std::string& path) {
    std::vector<uint8_t> bytes = EncodeModel3ds(model);
    // An existing file is replaced; the folder must already exist, since opening a stream does not
    // create it.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}
