// Polygon geometry that the render device draws in one call and that the ray casts and
// the baked lighting walk. The device reads the vertex and polygon records as they are.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/bounds.h"
#include "engine/vertex.h"

class Material;
class RenderDevice;

struct MeshVertex : Vertex {
    Vector3 spare;           // copied with the vertex, otherwise the device's
    uint32_t spareWord = 0;  // likewise
    int32_t workIndex = 0;   // used only by Mesh::Weld
};

static_assert(sizeof(MeshVertex) == 76);

// What the drawing of a mesh reads of its corners, one rule for the engine and the device.
// Whether a corner is one of a mesh's `count` vertices, given its distance in bytes from the
// first (wrapped when below it): a whole number of records and fewer than `count`, in one
// multiplication. A record is 4 x 19 bytes; the distance times the inverse of 19 modulo 2^64
// is 4 x the index exactly when 19 divides it, and otherwise (or when 4 does not) turned by
// two bits a number above any count.
constexpr uint64_t InverseModulo64(uint64_t odd) {
    uint64_t x = odd;  // right in the low 3 bits; each step doubles them
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}
static_assert(sizeof(MeshVertex) == 4 * 19 && InverseModulo64(19) * 19 == 1);
inline bool IsMeshCorner(uintptr_t offset, uint64_t count) {
    const uint64_t q = uint64_t(offset) * InverseModulo64(19);
    return ((q >> 2) | (q << 62)) < count;
}
// A vertex colour's bits, or-ed; or-ed again over many corners, they show a colour when a
// bit other than the sign bit is set: a colour of -0 is none. A device draws the opaque
// polygons of a mesh whose drawn corners show none without vertex colours.
inline uint32_t VertexColourBits(const MeshVertex& v) {
    uint32_t bits[4];
    std::memcpy(bits, &v.r, sizeof bits);
    return bits[0] | bits[1] | bits[2] | bits[3];
}
inline bool ColourBitsShowAColour(uint32_t bits) { return (bits & 0x7FFFFFFFu) != 0; }
inline bool HasVertexColour(const MeshVertex& v) { return ColourBitsShowAColour(VertexColourBits(v)); }

// The empty box, then each point in turn: each axis compares exactly as a pass of its own
// would (low from FLT_MAX, high from -FLT_MAX; a NaN coordinate never enters).
inline void WidenBox(const Vector3& p, Vector3& low, Vector3& high) {
    if (p.x < low.x) low.x = p.x;
    if (p.y < low.y) low.y = p.y;
    if (p.z < low.z) low.z = p.z;
    if (p.x > high.x) high.x = p.x;
    if (p.y > high.y) high.y = p.y;
    if (p.z > high.z) high.z = p.z;
}

class Polygon {
public:
    Polygon() { Resize(3); }
    ~Polygon();
    Polygon(const Polygon&) = delete;
    Polygon& operator=(const Polygon&) = delete;

    // Frees the corner block and makes one for n corners, zeroed (no corners, uv and uv2 0).
    // When the block cannot be had the polygon has no corners. A triangle's corners are kept in
    // the polygon itself, so a mesh's polygons are one block whatever their number.
    void Resize(int32_t n);
    // Takes the other polygon's corners, material and normal, leaving it its own (a swap).
    void Swap(Polygon& other);
    // Repairs the u and/or v coordinates of a triangle that spans the texture's wrap seam;
    // set 0 is `uv`, set 1 `uv2`.
    void FixTextureWrap(int32_t set, int32_t fixU, int32_t fixV);

    uint32_t reserved = 0;
    int32_t cornerCount = 0;
    // One block: the corner pointers, then uv, then uv2; `local` for up to three corners, else
    // a heap block of its own.
    MeshVertex** corners = nullptr;
    TexCoord* uv = nullptr;
    TexCoord* uv2 = nullptr;
    Material* material = nullptr;  // shared, not owned
    Vector3 normal;

private:
    static constexpr int32_t LOCAL_CORNERS = 3;
    static constexpr size_t CORNER_BYTES = sizeof(MeshVertex*) + 2 * sizeof(TexCoord);
    bool CornersAreLocal() const { return corners == reinterpret_cast<const MeshVertex* const*>(local); }
    alignas(MeshVertex*) unsigned char local[LOCAL_CORNERS * CORNER_BYTES] = {};
};

class Mesh {
public:
    Mesh() = default;
    // Both arrays, every polygon a triangle. An array that cannot be allocated stays null
    // with a count of 0.
    Mesh(int32_t vertexCount, int32_t polygonCount);
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();

    // Each polygon's unit normal, then each vertex's: the normalised sum of its polygons'.
    void ComputeNormals();
    // The two halves. The polygon normals leave the vertex normals stale until the second
    // half runs (a mesh object does that before it draws the mesh): the drawing needs the
    // vertices' only of what it draws.
    void ComputePolygonNormals();
    void ComputeVertexNormals();
    // After the vertices moved (the per-frame animation): both kinds of normal are made
    // again from the positions when they are next asked for, by a trace that reaches the
    // polygons or by the drawing; most animated meshes are neither traced nor drawn in a frame.
    void PositionsChanged() {
        polygonNormalsStale = vertexNormalsStale = true;
        if (!polygonNormalMade.empty()) polygonNormalMade.assign(polygonNormalMade.size(), 0);
        ++positionsVersion;
        Changed();
    }
    // After anything the device draws of a mesh changed outside the mesh's own operations
    // (which call it themselves): a vertex's position, normal, colour or uv, a polygon's
    // corners, uv, uv2, normal or material, the arrays or their counts. The device may keep
    // what it made of a mesh while `changes` and `serial` stand.
    void Changed() { ++changes; }
    // Every stale polygon normal, or only those of polygons first .. first + count - 1 (a
    // trace that looks at some of the polygons); a normal is the same whenever it is made.
    void RefreshPolygonNormals() {
        if (polygonNormalsStale) ComputePolygonNormals();
    }
    void RefreshPolygonNormals(int32_t first, int32_t count);
    void RefreshVertexNormals() {
        RefreshPolygonNormals();
        if (vertexNormalsStale) ComputeVertexNormals();
    }
    Vector3 BoundsMin() const;
    Vector3 BoundsMax() const;
    void ComputeBounds();
    void Centre();
    // Centre, then ComputeBounds, in two passes instead of four (the animation does both
    // every step); the same results.
    void CentreAndComputeBounds();
    // The same in one pass, given the box of the positions as they stand (low and high as
    // WidenBox makes them over every vertex in order from an empty box); the animation
    // widens it as it moves the vertices. Returns the centre taken off every position.
    Vector3 CentreAndComputeBounds(const Vector3& low, const Vector3& high);
    void Scale(float s);
    // Merges vertices that snap to the same grid point; returns the number removed.
    int32_t Weld(float grid);
    // The distinct materials of the polygons in order of first use, ended by null; null
    // without polygons. The caller frees the array with delete[].
    Material** CollectMaterials() const;

    bool DrawFaceNormals(RenderDevice* device, const Vector3& colour, float length) const;
    bool DrawVertexNormals(RenderDevice* device, const Vector3& colour, float length) const;

    int32_t IndexOf(const MeshVertex* v) const { return int32_t(v - vertices); }
    static uint64_t NextSerial();

    uint32_t reserved = 0;
    uint32_t flags = BOUNDS_DEFAULT;
    Vector3 boundsMin, boundsMax;
    float radius = 0;
    int32_t vertexCount = 0;
    int32_t polygonCount = 0;
    MeshVertex* vertices = nullptr;
    Polygon* polygons = nullptr;
    bool vertexNormalsStale = false;
    bool polygonNormalsStale = false;
    // Count the changes made through the mesh's own operations, of the vertex positions
    // (PositionsChanged, centring, scaling and welding) and of the polygon normals: what is
    // worked out once from a mesh's shape is kept while the counts stand.
    uint32_t positionsVersion = 0;
    uint32_t normalsVersion = 0;
    // Which mesh this is, for as long as the program runs: a mesh made where a freed one
    // was has another (a copy too). And the count of its changes (Changed).
    const uint64_t serial = NextSerial();
    uint32_t changes = 0;
    // While the polygon normals are stale: which polygons have theirs made already (1), by
    // polygon; empty when none has.
    std::vector<uint8_t> polygonNormalMade;
};

// Whether a polygon's corner is one of the mesh's vertex records.
inline bool IsVertexOf(const Mesh& mesh, const MeshVertex* corner) {
    return IsMeshCorner(reinterpret_cast<uintptr_t>(corner) - reinterpret_cast<uintptr_t>(mesh.vertices),
                        uint64_t(mesh.vertexCount > 0 ? mesh.vertexCount : 0));
}
