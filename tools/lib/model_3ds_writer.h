// Writes 3D Studio ".3ds" files for the content builder and the tests. Everything is given
// in the engine's terms (y-up axes, corner order, texture coordinates, field-of-view value,
// absolute rotations, light ranges and intensities as the nodes hold them) and the writer
// applies the inverse of every convention the engine's reader applies, so that reading the
// file back yields exactly what was described.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/matrix4.h"
#include "engine/quaternion.h"
#include "engine/vector.h"

struct Model3ds {
    struct Material {
        std::string name;
        Vector3 diffuse{0.5f, 0.5f, 0.6f};  // 0..1, stored as bytes
        std::string texture;                // file names, relative to the reader's texture folder
        std::string texture2;
        std::string opacityMap;
        int transparency = 0;  // percent; the reader's alpha is (100 - percent) / 100
        bool twoSided = false;
        bool additive = false;
        int shading = 2;  // 1 flat, 2 smooth
    };

    struct Face {
        uint16_t corners[3] = {0, 0, 0};  // in the engine's order (the file winds the other way)
        std::string material;             // empty: the reader's default material
        bool wrapU = false, wrapV = false;
    };

    struct Mesh {
        std::string name;
        std::vector<Vector3> vertices;  // in the object's own frame, engine axes
        std::vector<TexCoord> uvs;      // empty, or one per vertex as the polygon corners get them
        std::vector<Face> faces;
        // Where the object stands in the file's world: the vertices are stored as v x frame and
        // the mesh matrix holds the frame, so the reader takes them back into the own frame.
        Matrix4 frame;
    };

    struct Camera {
        std::string name;
        Vector3 position;
        Vector3 target{0, 0, 1};
        float fieldOfView = 1.5707964f;  // the cotangent of half the viewing angle
        float bank = 0;
        bool writeRanges = true;
        float nearDistance = 1.0f, farDistance = 1000.0f;
    };

    struct Light {
        std::string name;
        Vector3 position;
        Vector3 colour{1, 1, 1};
        float range = 300;  // the node's range (the file's outer range)
        float innerRange = 100;
        float intensity = 3.96f;  // the node's intensity (the file stores it / 1.8)
        bool writeColour = true, writeRanges = true, writeIntensity = true;
    };

    struct Fog {
        bool enabled = false;  // writes the chunk that switches the scene's fog on
        bool present = false;  // writes the fog chunk with its colour
        bool writeColour = true;
        Vector3 colour{0.5f, 0.5f, 0.5f};
        float nearPlane = 0, nearDensity = 0, farPlane = 1000, farDensity = 100;
    };

    struct Spline {
        float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
    };
    struct PositionKey {
        uint16_t frame = 0;
        Vector3 value;  // engine axes
        Spline spline;
    };
    struct RotationKey {
        uint16_t frame = 0;
        Quaternion rotation;  // absolute, engine axes; the file stores each relative to the one before
        Spline spline;
    };
    struct ScalarKey {
        uint16_t frame = 0;
        float value = 0;  // roll: radians as the node holds them; field of view: degrees
        Spline spline;
    };

    enum class NodeKind { Object, Camera, Target, Light };
    struct Node {
        NodeKind kind = NodeKind::Object;
        std::string name;       // the object's name; a target carries its camera's name
        std::string dummyName;  // non-empty: a dummy node of this name (header "$$$DUMMY")
        uint16_t id = 0;
        uint16_t parent = 0xffff;
        bool hasPivot = false;
        Vector3 pivot;  // engine axes; a mesh's vertices are given without it
        std::vector<PositionKey> position;
        std::vector<RotationKey> rotation;
        std::vector<ScalarKey> roll;
        std::vector<ScalarKey> fov;
    };

    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    std::vector<Camera> cameras;
    std::vector<Light> lights;
    Fog fog;
    bool keyframer = false;  // writes the keyframer section even without nodes
    uint32_t startFrame = 0, endFrame = 100;
    std::vector<Node> nodes;
};

// The file's bytes.
std::vector<uint8_t> EncodeModel3ds(const Model3ds& model);
bool WriteModel3ds(const Model3ds& model, const std::string& path);

// The inverses of the reader's axis change, for callers that build raw chunks.
inline Vector3 FileAxesOf(const Vector3& v) { return {-v.x, -v.z, v.y}; }
inline Quaternion FileAxesOf(const Quaternion& q) { return {-q.x, -q.z, q.y, q.w}; }
Matrix4 FileAxesOf(const Matrix4& m);

// A little-endian chunk builder, for the writer and for tests that need chunks the writer
// would never make.
class ChunkBuilder3ds {
public:
    void Begin(uint16_t id);
    void End();
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void Float(float v);
    void Vector(const Vector3& v);
    void String(const std::string& s);
    void Raw(const std::vector<uint8_t>& data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    // A chunk with nothing inside.
    void Empty(uint16_t id) {
        Begin(id);
        End();
    }

    std::vector<uint8_t> bytes;

private:
    std::vector<size_t> open;
};
