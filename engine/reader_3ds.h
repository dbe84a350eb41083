// The 3DS reader's frame: the state of one load, the chunk loop, the string and number
// readers and the axis change. One load runs at a time; the handlers of the chunk table
// (chunk_handlers_3ds.cpp) share this state.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/key_track.h"
#include "engine/material.h"
#include "engine/matrix4.h"
#include "engine/quaternion.h"

class ObjectSet3DS;
class Scene;
struct KeyframeNode;

using ChunkHandler3ds = void (*)(uint32_t end);

struct ChunkHandlerRow {
    uint32_t id;
    ChunkHandler3ds handler;  // null: descend into the sub-chunks
    const char* name;         // a label only
};

constexpr uint32_t CHUNK_TABLE_END = 0xffffffffu;
// Real files nest half a dozen chunks deep; a file that nests deeper than this is cut off
// there rather than allowed to exhaust the stack.
constexpr int MAX_CHUNK_DEPTH = 64;

extern const ChunkHandlerRow chunk_handlers_3ds[];

// Every face that no "Material assign" chunk names uses this one.
extern constinit Material default_face_material;

struct Face3ds {
    uint16_t a, b, c, flags;
};

struct Reader3dsState {
    // The file, read whole, and where the loop stands.
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
    uint32_t limit = 0;  // the end of the chunk being read: no read goes past it
    int depth = 0;

    ObjectSet3DS* set = nullptr;
    Scene* scene = nullptr;
    Material* material = nullptr;  // only while its chunk is being read
    int32_t hasAlpha = 0, isAdditive = 0;
    KeyframeNode* node = nullptr;
    KeyTrack* track = nullptr;
    char name[256] = {};
    Vector3 colour;
    float innerRange = 0, outerRange = 0, intensity = 0;

    // The scratch of one trimesh.
    std::vector<Vector3> positions;
    std::vector<Face3ds> faces;
    std::vector<Material*> faceMaterials;
    std::vector<TexCoord> uvs;

    uint16_t nodeId = 0, parentId = 0;
    Vector3 pivot;
    int32_t endFrame = 0;
    int32_t inTarget = 0;

    // Lookups that keep large files linear: the front-most node and material of a name.
    std::unordered_map<std::string, KeyframeNode*> nodesByName;
    std::unordered_map<std::string, Material*> materialsByName;
    // Nodes that belong to no list (a node header naming no node); freed after the load.
    std::vector<KeyframeNode*> strayNodes;

    void ClearScratch();
};

extern Reader3dsState reader_3ds;

// The chunk loop over [position, end).
void Read3dsChunks(uint32_t end);
// A NUL-ended name into the state's buffer; at most 255 characters are kept, and the
// read stops at the chunk end.
void Read3dsString();

// Bounded reads: past the current chunk's end they give 0 and read nothing.
uint32_t BytesLeft3ds();
void Skip3ds(uint32_t count);
uint8_t ReadU8_3ds();
uint16_t ReadU16_3ds();
uint32_t ReadU32_3ds();
float ReadFloat3ds();
Vector3 ReadVector3ds();

// The file's z-up axes become the engine's y-up axes: (x, y, z) -> (-x, z, -y).
inline Vector3 ConvertVectorAxes(const Vector3& v) { return {-v.x, v.z, -v.y}; }
// C^T M C for the 3 x 3 part (rows 0-2); the rest is untouched.
void ConvertMatrixAxes(Matrix4& m);
inline Quaternion ConvertQuaternionAxes(const Quaternion& q) { return {-q.x, q.z, -q.y, q.w}; }
