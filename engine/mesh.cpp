/*
 * Owns the vertex and polygon arrays of a mesh and keeps the data derived from them: normals, box
 * and radius. Polygons refer to vertices by pointer, so copying or welding, which make a new
 * vertex array, must redirect every corner. Normals are made lazily: polygon normals come first,
 * vertex normals are summed from them, and stale flags record what is out of date. Operations that
 * move vertices or remake normals advance counters, by which users of a mesh can tell that results
 * they kept are old.
 */
#include "engine/mesh.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "engine/material.h"
#include "engine/render_device.h"

// ---- Polygon -------------------------------------------------------------------------

Polygon::~Polygon() {
    // A block inside the polygon must not be freed. Null corners do not count as local, but
    // deleting null does nothing.
    if (!CornersAreLocal()) delete[] reinterpret_cast<unsigned char*>(corners);
}

// Old corners are dropped, not carried over, while the material and normal stay. The fields are
// emptied before the allocation, so a failure or n <= 0 leaves a consistent polygon with no
// corners.
void Polygon::Resize(int32_t n) {
    if (!CornersAreLocal()) delete[] reinterpret_cast<unsigned char*>(corners);
    corners = nullptr;
    uv = uv2 = nullptr;
    cornerCount = 0;
    if (n <= 0) return;
    const size_t bytes = size_t(n) * CORNER_BYTES;
    unsigned char* block = local;
    if (n <= LOCAL_CORNERS) {
        std::memset(local, 0, bytes);
    } else {
        block = new (std::nothrow) unsigned char[bytes]();
        if (!block) return;
    }
    // Zeroed, so a set the owner never fills (uv2 of a model) reads as 0, not as garbage.
    corners = reinterpret_cast<MeshVertex**>(block);
    // The pointers come first because they need the strictest alignment. With four corners and
    // 8-byte pointers, uv starts at byte 32 and uv2 four entries after it.
    uv = reinterpret_cast<TexCoord*>(block + size_t(n) * sizeof(MeshVertex*));
    uv2 = uv + n;
    cornerCount = n;
}

void Polygon::Swap(Polygon& other) {
    unsigned char* const mine = local;
    unsigned char* const theirs = other.local;
    std::swap(reserved, other.reserved);
    std::swap(cornerCount, other.cornerCount);
    std::swap(corners, other.corners);
    std::swap(uv, other.uv);
    std::swap(uv2, other.uv2);
    std::swap(material, other.material);
    std::swap(normal, other.normal);
    std::swap_ranges(mine, mine + sizeof local, theirs);
    // Corners kept in a polygon itself moved with the bytes: the pointers follow them.
    auto follow = [](Polygon& p, unsigned char* from) {
        auto moved = [&p, from](auto*& pointer) {
            unsigned char* at = reinterpret_cast<unsigned char*>(pointer);
            if (at >= from && at < from + sizeof p.local)
                pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(p.local + (at - from));
        };
        moved(p.corners);
        moved(p.uv);
        moved(p.uv2);
    };
    follow(*this, theirs);
    follow(other, mine);
}

void Polygon::FixTextureWrap(int32_t set, int32_t fixU, int32_t fixV) {
    if (cornerCount < 3) return;
    TexCoord* coords = set == 0 ? uv : uv2;
    // Looks at the first three corners only. Values 0.95, 0.05 and 0.9 span 0.9, over the 0.8
    // limit, so the shift is 1 and 0.05 becomes 1.05: the triangle then crosses the seam the short
    // way. The shift is a whole number, so a repeating texture shows the same place.
    auto fix = [coords](float TexCoord::*axis) {
        float low = coords[0].*axis, high = low;
        for (int i = 1; i < 3; ++i) {
            low = std::fmin(low, coords[i].*axis);
            high = std::fmax(high, coords[i].*axis);
        }
        float range = high - low;
        if (range > 0.8f) {
            float shift = std::ceil(range);
            for (int i = 0; i < 3; ++i)
                if (coords[i].*axis < 0.5f) coords[i].*axis += shift;
        }
    };
    if (fixU) fix(&TexCoord::u);
    if (fixV) fix(&TexCoord::v);
}

// ---- Mesh ----------------------------------------------------------------------------

uint64_t Mesh::NextSerial() {
    // Atomic, so meshes made on different threads still get different numbers. Relaxed order is
    // enough because only uniqueness matters. Counting starts at 1.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// A count is set only once its array exists, so loops over the counts never touch a null array.
Mesh::Mesh(int32_t vertices_, int32_t polygons_) {
    if (vertices_ > 0) {
        vertices = new (std::nothrow) MeshVertex[size_t(vertices_)];
        if (vertices) vertexCount = vertices_;
    }
    if (polygons_ > 0) {
        polygons = new (std::nothrow) Polygon[size_t(polygons_)];
        if (polygons) polygonCount = polygons_;
    }
}

// Makes a deep copy with its own serial and with change counts starting from zero. The marks of
// polygon normals already made are not copied, so if the source is stale, the copy makes all of
// them again.
Mesh::Mesh(const Mesh& other)
    : flags(other.flags),
      boundsMin(other.boundsMin),
      boundsMax(other.boundsMax),
      radius(other.radius),
      vertexNormalsStale(other.vertexNormalsStale),
      polygonNormalsStale(other.polygonNormalsStale) {
    if (other.vertexCount > 0 && other.vertices) {
        vertices = new (std::nothrow) MeshVertex[size_t(other.vertexCount)];
        if (vertices) {
            vertexCount = other.vertexCount;
            std::memcpy(static_cast<void*>(vertices), other.vertices, sizeof(MeshVertex) * size_t(vertexCount));
        }
    }
    if (other.polygonCount > 0 && other.polygons) {
        polygons = new (std::nothrow) Polygon[size_t(other.polygonCount)];
        if (polygons) polygonCount = other.polygonCount;
    }
    for (int32_t i = 0; i < polygonCount; ++i) {
        const Polygon& from = other.polygons[i];
        Polygon& to = polygons[i];
        // A new polygon is already a triangle, so only other sizes need a new block. If that block
        // cannot be had, the count is 0 and the loop below does nothing.
        if (from.cornerCount != to.cornerCount) to.Resize(from.cornerCount);
        for (int32_t c = 0; c < to.cornerCount; ++c) {
            int32_t index = other.IndexOf(from.corners[c]);
            // Rebases the corner onto the new array: one that pointed at vertex 7 of the source
            // points at vertex 7 here. A corner outside the source's vertices, or any corner when
            // the vertex array could not be allocated, becomes null.
            to.corners[c] = (from.corners[c] && index >= 0 && index < vertexCount) ? vertices + index : nullptr;
            to.uv[c] = from.uv[c];
            to.uv2[c] = from.uv2[c];
        }
        to.material = from.material;
        to.normal = from.normal;
    }
}

Mesh::~Mesh() {
    delete[] vertices;
    delete[] polygons;
}

// The order matters: the first step marks the vertex normals stale, and the second sums the fresh
// polygon normals and clears that mark.
void Mesh::ComputeNormals() {
    ComputePolygonNormals();
    ComputeVertexNormals();
}

namespace {
// Uses the first three corners only, so a polygon with more is taken to be flat. With fewer than
// three, or a null among them, the normal is the default vector.
void MakePolygonNormal(Polygon& p) {
    Vector3 n;
    if (p.cornerCount >= 3 && p.corners[0] && p.corners[1] && p.corners[2]) {
        n = TriangleNormal(p.corners[0]->position, p.corners[1]->position, p.corners[2]->position);
        n.Normalize();
    }
    p.normal = n;
}
}  // namespace

void Mesh::ComputePolygonNormals() {
    for (int32_t i = 0; i < polygonCount; ++i) MakePolygonNormal(polygons[i]);
    polygonNormalsStale = false;
    // With nothing stale any more, the marks for single polygons have no meaning and must not
    // survive into the next stale period.
    polygonNormalMade.clear();
    vertexNormalsStale = true;
    ++normalsVersion;
    Changed();
}

// The stale flag stays set even when the range covers every polygon; only the full pass clears it.
// Until then the marks keep later calls from making the same normal twice.
void Mesh::RefreshPolygonNormals(int32_t first, int32_t count) {
    if (!polygonNormalsStale) return;
    first = std::max(first, 0);
    // Added in 64 bits, because first plus a very large count would overflow 32. The end is then
    // cut to the polygon count, and a negative count gives an empty range.
    int32_t end = int32_t(std::min(int64_t(first) + std::max(count, 0), int64_t(polygonCount)));
    if (first >= end) return;
    if (polygonNormalMade.size() != size_t(polygonCount)) polygonNormalMade.assign(size_t(polygonCount), 0);
    for (int32_t i = first; i < end; ++i) {
        if (polygonNormalMade[size_t(i)]) continue;
        MakePolygonNormal(polygons[i]);
        polygonNormalMade[size_t(i)] = 1;
    }
    vertexNormalsStale = true;
    ++normalsVersion;
    Changed();
}

// Polygons weigh equally whatever their area, since unit normals are summed: (1,0,0) and (0,1,0)
// give about (0.71,0.71,0). Smoothing happens only across corners that point at the same vertex
// record.
void Mesh::ComputeVertexNormals() {
    RefreshPolygonNormals();
    for (int32_t i = 0; i < vertexCount; ++i) vertices[i].normal = Vector3();
    for (int32_t i = 0; i < polygonCount; ++i) {
        const Polygon& p = polygons[i];
        for (int32_t c = 0; c < p.cornerCount; ++c)
            if (p.corners[c]) p.corners[c]->normal = p.corners[c]->normal.Plus(p.normal);
    }
    for (int32_t i = 0; i < vertexCount; ++i) vertices[i].normal.Normalize();
    vertexNormalsStale = false;
    Changed();
}

namespace {
// Without vertices the box stays inside out, with low above high.
void BoxOf(const MeshVertex* vertices, int32_t count, Vector3& low, Vector3& high) {
    low = Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
    high = Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int32_t i = 0; i < count; ++i) WidenBox(vertices[i].position, low, high);
}
}  // namespace

// Reads the current positions and neither uses nor updates the stored box. Without vertices each
// axis is FLT_MAX.
Vector3 Mesh::BoundsMin() const {
    Vector3 low(FLT_MAX, FLT_MAX, FLT_MAX);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const Vector3& p = vertices[i].position;
        if (p.x < low.x) low.x = p.x;
        if (p.y < low.y) low.y = p.y;
        if (p.z < low.z) low.z = p.z;
    }
    return low;
}

Vector3 Mesh::BoundsMax() const {
    Vector3 high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const Vector3& p = vertices[i].position;
        if (p.x > high.x) high.x = p.x;
        if (p.y > high.y) high.y = p.y;
        if (p.z > high.z) high.z = p.z;
    }
    return high;
}

// The radius is measured from the mesh's origin, not from the middle of the box: a lone vertex at
// (3,4,0) gives 5. Comparing squares leaves a single square root for the end.
void Mesh::ComputeBounds() {
    BoxOf(vertices, vertexCount, boundsMin, boundsMax);
    float largest = 0;
    for (int32_t i = 0; i < vertexCount; ++i) {
        float squared = vertices[i].position.LengthSquared();
        if (squared > largest) largest = squared;
    }
    radius = std::sqrt(largest);
}

// A box from 2 to 6 on an axis has its centre at 4 and becomes -2 to 2. The stored box and radius
// are not updated here. Normals stay valid, since a shift turns nothing.
void Mesh::Centre() {
    ++positionsVersion;
    Changed();
    Vector3 low, high;
    BoxOf(vertices, vertexCount, low, high);
    Vector3 centre = low.Plus(high).Scaled(0.5f);
    for (int32_t i = 0; i < vertexCount; ++i) vertices[i].position = vertices[i].position.Minus(centre);
}

void Mesh::CentreAndComputeBounds() {
    Vector3 low, high;
    BoxOf(vertices, vertexCount, low, high);
    CentreAndComputeBounds(low, high);
}

// The box passed in must match the current positions exactly, because the stored bounds are
// derived from it and not measured again. The radius is taken after the shift, so it is measured
// from the new origin.
Vector3 Mesh::CentreAndComputeBounds(const Vector3& low, const Vector3& high) {
    ++positionsVersion;
    Changed();
    Vector3 centre = low.Plus(high).Scaled(0.5f);
    float largest = 0;
    for (int32_t i = 0; i < vertexCount; ++i) {
        Vector3& p = vertices[i].position;
        p = p.Minus(centre);
        float squared = p.LengthSquared();
        if (squared > largest) largest = squared;
    }
    radius = std::sqrt(largest);
    // Rounding is monotonic, so the box of the moved positions is the moved box, to the bit:
    // the lowest position less the centre is the lowest of the positions less the centre,
    // and a zero keeps its sign either way. A centre that is not finite moves every
    // position to NaN, which no box takes in.
    if (std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z)) {
        boundsMin = low.Minus(centre);
        boundsMax = high.Minus(centre);
    } else {
        BoxOf(vertices, vertexCount, boundsMin, boundsMax);
    }
    return centre;
}

// The stored box and radius keep their old values until ComputeBounds runs. A positive uniform
// factor leaves the direction of every normal as it was.
void Mesh::Scale(float s) {
    ++positionsVersion;
    Changed();
    for (int32_t i = 0; i < vertexCount; ++i) vertices[i].position.ScaleBy(s);
}

namespace {
// Snapped positions compare with ==; the key folds -0 onto +0 so that equal positions
// hash alike.
struct PositionKey {
    uint32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};
struct PositionKeyHash {
    // Folding high bits down between the multiplications lets all three coordinates affect the
    // result. A collision costs only time, because the equality of the keys decides.
    size_t operator()(const PositionKey& k) const {
        uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + k.y * 0xBF58476D1CE4E5B9ull;
        h ^= (h >> 31) + k.z * 0x94D049BB133111EBull;
        return size_t(h ^ (h >> 32));
    }
};
uint32_t KeyBits(float f) {
    if (f == 0) return 0;
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
}  // namespace

// Snaps every position to the grid, numbers the distinct results, builds an array with one vertex
// for each and redirects the corners to it. If that array cannot be had it returns 0 and merges
// nothing, but the positions stay snapped. The stored box and radius are not recomputed.
int32_t Mesh::Weld(float grid) {
    ++positionsVersion;
    Changed();
    if (vertexCount <= 0 || !vertices) return 0;
    if (!(grid > 0)) return 0;  // no grid to snap to
    float inverse = 1.0f / grid;
    for (int32_t i = 0; i < vertexCount; ++i) {
        Vector3& p = vertices[i].position;
        // Truncation goes towards zero: with a grid of 0.5, 1.3 becomes 1.0, while 0.3 and -0.3
        // both become 0. The cell around zero is therefore twice as wide as the others.
        p.x = grid * std::trunc(p.x * inverse);
        p.y = grid * std::trunc(p.y * inverse);
        p.z = grid * std::trunc(p.z * inverse);
        vertices[i].workIndex = -1;
    }
    // Groups numbered in order of first occurrence, as a scan of all later vertices would;
    // a position with a NaN equals nothing, so it keeps a group of its own.
    std::unordered_map<PositionKey, int32_t, PositionKeyHash> groups;
    groups.reserve(size_t(vertexCount));
    int32_t k = 0;
    for (int32_t i = 0; i < vertexCount; ++i) {
        const Vector3& p = vertices[i].position;
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) {
            vertices[i].workIndex = k++;
            continue;
        }
        // A position already known returns its existing group and leaves k alone. Positions A, B,
        // A, C get the groups 0, 1, 0, 2, so k ends at 3 and one vertex is removed.
        auto [it, added] = groups.try_emplace(PositionKey{KeyBits(p.x), KeyBits(p.y), KeyBits(p.z)}, k);
        if (added) ++k;
        vertices[i].workIndex = it->second;
    }

    MeshVertex* welded = new (std::nothrow) MeshVertex[size_t(k)];
    if (!welded) return 0;
    // Each group starts from its own first vertex, so a group no corner refers to still
    // holds a real position and the bounds stay true.
    for (int32_t i = vertexCount - 1; i >= 0; --i) {
        // Going backwards, the first vertex of a group is written last and so is the one that
        // stays.
        MeshVertex& from = vertices[i];
        welded[from.workIndex] = from;
    }
    for (int32_t i = 0; i < polygonCount; ++i) {
        Polygon& p = polygons[i];
        for (int32_t c = 0; c < p.cornerCount; ++c) {
            MeshVertex* from = p.corners[c];
            if (!from) continue;
            MeshVertex& to = welded[from->workIndex];
            // Copies the whole vertex, so the last corner visited decides the group's colour and
            // texture coordinates. The corner must still point into the old array, whose workIndex
            // names the group.
            to = *from;
            p.corners[c] = &to;
        }
    }
    int32_t removed = vertexCount - k;
    // Freed only now, because the loop above reads the old vertices through the corners.
    delete[] vertices;
    vertices = welded;
    vertexCount = k;
    // Snapping may have tilted polygons, and merged vertices now share more of them, so both kinds
    // of normal are made again.
    ComputeNormals();
    return removed;
}

Material** Mesh::CollectMaterials() const {
    if (polygonCount <= 0 || !polygons) return nullptr;
    // Room for the worst case, a different material on every polygon, plus the closing null. If no
    // polygon has a material, the result is an array holding only that null.
    Material** list = new Material*[size_t(polygonCount) + 1];
    int32_t count = 0;
    for (int32_t i = 0; i < polygonCount; ++i) {
        Material* m = polygons[i].material;
        if (!m) continue;  // a null entry would end the list early
        bool seen = false;
        // Searches from the newest entry, so a run of polygons with the same new material matches
        // at the first comparison.
        for (int32_t j = count - 1; j >= 0 && !seen; --j) seen = list[j] == m;
        if (!seen) list[count++] = m;
    }
    list[count] = nullptr;
    return list;
}

namespace {
// One record serves both ends: the colour is set once and only the position changes between the
// calls.
void DrawSegment(RenderDevice* device, const Vector3& from, const Vector3& to, const Vector3& colour) {
    Vertex v;
    v.SetColour(colour);
    device->Begin(PRIM_LINES);
    v.position = from;
    device->Vertex(&v);
    v.position = to;
    device->Vertex(&v);
    device->Vertex(nullptr);
}
}  // namespace

// Draws the stored normals as they stand. Being const, it cannot refresh stale ones, so that has
// to happen before the call. Each line runs from the average of the corners: from (1,0,1) with
// normal (0,1,0) and length 2, it ends at (1,2,1).
bool Mesh::DrawFaceNormals(RenderDevice* device, const Vector3& colour, float length) const {
    if (!device) return false;
    device->SetMaterial(DebugMaterial());
    for (int32_t i = 0; i < polygonCount; ++i) {
        const Polygon& p = polygons[i];
        // Also keeps the division by the corner count below from dividing by zero.
        if (p.cornerCount <= 0) continue;
        Vector3 centroid;
        for (int32_t c = 0; c < p.cornerCount; ++c)
            if (p.corners[c]) centroid = centroid.Plus(p.corners[c]->position);
        centroid.ScaleBy(1.0f / float(p.cornerCount));
        DrawSegment(device, centroid, centroid.Plus(p.normal.Scaled(length)), colour);
    }
    return true;
}

// Like the face version, it shows whatever normals are stored, here one line from each vertex,
// including vertices that no polygon uses.
bool Mesh::DrawVertexNormals(RenderDevice* device, const Vector3& colour, float length) const {
    if (!device) return false;
    device->SetMaterial(DebugMaterial());
    for (int32_t i = 0; i < vertexCount; ++i) {
        const MeshVertex& v = vertices[i];
        DrawSegment(device, v.position, v.position.Plus(v.normal.Scaled(length)), colour);
    }
    return true;
}
