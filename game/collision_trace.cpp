#include "game/collision_trace.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/scene_node.h"
#include "game/animation_bounds.h"
#include "game/animation_queue.h"
#include "game/vertex_animation.h"

SceneNode* collidable_nodes[COLLISION_LIST_SIZE] = {};
int32_t collidable_count = 0;

namespace {
void ForgetStaticIndex();
void ForgetMeshCulls();
}  // namespace

void CollectCollidables(SceneNode* node) {
    for (; node; node = node->nextSibling) {
        if ((node->kind == NODE_CAMERA || node->kind == NODE_MESH || node->kind == NODE_KIND7) &&
            collidable_count < COLLISION_STATIC_LIMIT)
            collidable_nodes[collidable_count++] = node;
        if (!(node->flags & NODEFLAG_NO_DESCEND)) CollectCollidables(node->firstChild);
    }
}

void BuildCollisionList(SceneNode* root) {
    ForgetStaticIndex();
    collidable_count = 0;
    CollectCollidables(root);
    for (int32_t i = 0; i < COLLISION_DYNAMIC_SLOTS; ++i) collidable_nodes[collidable_count + i] = nullptr;
}

namespace {
const AnimationBlend* dynamic_blends[COLLISION_DYNAMIC_SLOTS] = {};
}  // namespace

void SetDynamicCollider(int32_t slot, MeshObject* mesh, const AnimationBlend* blend) {
    if (slot < 0 || slot >= COLLISION_DYNAMIC_SLOTS) return;
    collidable_nodes[collidable_count + slot] = mesh;
    dynamic_blends[slot] = mesh ? blend : nullptr;
}

void ClearDynamicCollider(int32_t slot) { SetDynamicCollider(slot, nullptr); }

namespace {

bool Same(const char* name, const char* other) { return other && std::strcmp(name, other) == 0; }

// Most level nodes match none of the fixed names: the first letter rejects them without a
// string comparison each (the filter runs for every node of every trace).
bool Skipped(const char* name, int32_t mode, const char* skipName) {
    switch (mode) {
        case TRACE_MOVEMENT:
            switch (name[0]) {
                case 'P':
                    if (Same(name, "PlayerMesh")) return true;
                    break;
                case 'B':
                    if (Same(name, "BotPlayer")) return true;
                    break;
                case 'r':
                    if (Same(name, "redflag")) return true;
                    break;
                case 'b':
                    if (Same(name, "blueflag")) return true;
                    break;
                case 'w':
                    if (Same(name, "water")) return true;
                    break;
                default: break;
            }
            return Same(name, skipName);
        case TRACE_PELLET:
            switch (name[0]) {
                case 'R':
                    if (std::strncmp(name, "RailBounce", 10) == 0) return true;
                    break;
                case 'w':
                    if (Same(name, "water")) return true;
                    break;
                case 'L':
                    if (Same(name, "Light") || Same(name, "Light01") || Same(name, "Light02")) return true;
                    break;
                default: break;
            }
            return Same(name, skipName);
        default: return false;
    }
}

// The inverse of each listed node's world matrix, kept with the matrix it was made from:
// level geometry does not move, so most traces reuse it instead of inverting again. The
// inverse depends on the matrix alone, so a slot that now holds another node stays right.
struct LocalFrame {
    Matrix4 world;
    Matrix4 toLocal;
    bool made = false;
};
LocalFrame local_frames[COLLISION_LIST_SIZE];

const Matrix4& ToLocal(int32_t slot, const Matrix4& world) {
    LocalFrame& frame = local_frames[slot];
    if (!frame.made || std::memcmp(&frame.world, &world, sizeof(Matrix4)) != 0) {
        frame.world = world;
        frame.toLocal = RelativeMatrix(IdentityMatrix(), world);
        frame.made = true;
    }
    return frame.toLocal;
}

// The static entries by where their bounding spheres lie, in square columns over x and z:
// a trace looks only at the entries of the columns its range reaches instead of at every
// listed node. The range cull still runs on each entry found, and the entries are taken in
// slot order, so the result is the walk over the whole list's. The index is made from the
// list and the entries' world positions and radii; when any of them changed (a list built
// again, a node moved) it is made again before it answers. Outside a CollisionFrame every
// trace compares them; inside one they were compared when the frame began.
class StaticIndex {
public:
    void Forget() { made = false; }
    // Compares the list with the index now and trusts it until Distrust.
    void Trust() {
        if (!Current()) Build();
        trusted = true;
    }
    void Distrust() { trusted = false; }

    static constexpr int32_t WORDS = COLLISION_LIST_SIZE / 64;

    // Sets the bits of the static slots a trace of `range` from `origin` may keep; false
    // when a walk over every slot is as cheap or the query is not finite.
    bool Candidates(const Vector3& origin, float range, uint64_t (&bits)[WORDS]) {
        if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z) || !std::isfinite(range))
            return false;
        if (!made || (!trusted && !Current())) Build();
        if (columns == 0) return false;
        // Rounding in the cull's length and sum stays far inside this widening.
        double reach = double(std::max(range, 0.0f));
        double widen = 1e-4 * (reach + std::fabs(double(origin.x)) + std::fabs(double(origin.z)) + 1);
        int32_t c0 = Column(double(origin.x) - reach - widen), c1 = Column(double(origin.x) + reach + widen);
        int32_t r0 = Row(double(origin.z) - reach - widen), r1 = Row(double(origin.z) + reach + widen);
        if (int64_t(c1 - c0 + 1) * (r1 - r0 + 1) * 2 > int64_t(columns) * rows) return false;
        std::fill(std::begin(bits), std::end(bits), 0);
        for (int32_t slot : always) bits[slot >> 6] |= uint64_t(1) << (slot & 63);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                int32_t cell = r * columns + c;
                for (uint32_t k = cellFirst[size_t(cell)]; k < cellFirst[size_t(cell) + 1]; ++k) {
                    uint32_t slot = cellSlots[k];
                    bits[slot >> 6] |= uint64_t(1) << (slot & 63);
                }
            }
        return true;
    }

    // After Candidates answered: the range cull TryNode makes first, worked from the index's
    // copy of the entry's position and radius, which are the node's to the bit, so that a
    // node out of range is not read at all (most candidates are).
    bool InRange(int32_t slot, const Vector3& origin, float range) const {
        const Entry& e = entries[size_t(slot)];
        return e.node && !(e.centre.Minus(origin).Length() > range + e.radius);
    }

    // After Candidates answered: false only when the ray's line passes so far from the
    // entry's sphere that the sphere test TryNode makes in the node's own space fails
    // whatever its rounding, so that such a node (most in range are) is not read either.
    // The sphere in the world is the node's radius through its world matrix, which for an
    // entry of this test turns and moves, and scales by little: the matrix's and its
    // inverse's 3 x 3 parts have Frobenius norms of at most 2, and the reach is the radius
    // times the first. The margin takes in the rounding of the ray carried into the node's
    // space (about a unit in the last place of the origin's and the node's coordinates
    // turns the direction) and of the sphere test's difference of squares at the distance.
    bool LineMayReach(int32_t slot, const Ray& ray) const {
        const Entry& e = entries[size_t(slot)];
        if (!(e.reach >= 0)) return true;
        const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
        const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
        const double c[3] = {e.centre.x, e.centre.y, e.centre.z};
        double v[3], size = 1;
        for (int32_t i = 0; i < 3; ++i) {
            v[i] = c[i] - o[i];
            size += std::fabs(o[i]) + std::fabs(c[i]);
        }
        double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!(dd > 0.25) || !(dd < 4) || !std::isfinite(size)) return true;
        double cross[3] = {v[1] * d[2] - v[2] * d[1], v[2] * d[0] - v[0] * d[2], v[0] * d[1] - v[1] * d[0]};
        double away = std::sqrt((cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]) / dd);
        double along = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        double margin = 2 * (4e-6 * size * (along + 1) + 2e-3 * (along + 1) + 1e-3 * (double(e.radius) + 1));
        return !(away > e.reach + margin);
    }

private:
    struct Entry {
        const SceneNode* node;
        Vector3 centre;
        float radius;
        double reach;  // the sphere's radius in the world, or -1 where LineMayReach keeps the node
    };

    static bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }
    static bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

    bool Current() const {
        if (!made || int32_t(entries.size()) != collidable_count) return false;
        for (int32_t i = 0; i < collidable_count; ++i) {
            const Entry& e = entries[size_t(i)];
            const SceneNode* node = collidable_nodes[i];
            if (node != e.node) return false;
            if (node && (std::memcmp(&node->world, &worlds[size_t(i)], sizeof(Matrix4)) != 0 ||
                         !SameBits(node->radius, e.radius)))
                return false;
        }
        return true;
    }

    // The world radius of a node's sphere for LineMayReach, or -1 when its matrix scales
    // too much, or too little, or is not finite.
    static double ReachOf(const SceneNode& node) {
        const Matrix4& m = node.world;
        Matrix4 inverse = RelativeMatrix(IdentityMatrix(), m);
        double forward = 0, backward = 0;
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c) {
                forward += double(m.m[r * 4 + c]) * double(m.m[r * 4 + c]);
                backward += double(inverse.m[r * 4 + c]) * double(inverse.m[r * 4 + c]);
            }
        for (float f : inverse.m)
            if (!std::isfinite(f)) return -1;
        for (float f : m.m)
            if (!std::isfinite(f)) return -1;
        if (!(forward <= 4) || !(backward <= 4) || !std::isfinite(node.radius) || node.radius < 0) return -1;
        return double(node.radius) * std::sqrt(forward) * (1 + 1e-6);
    }

    int32_t Column(double x) const {
        return int32_t(std::clamp(std::floor((x - minX) / cellSize), 0.0, double(columns - 1)));
    }
    int32_t Row(double z) const {
        return int32_t(std::clamp(std::floor((z - minZ) / cellSize), 0.0, double(rows - 1)));
    }

    void Build() {
        made = true;
        entries.assign(size_t(collidable_count), Entry{});
        worlds.assign(size_t(collidable_count), Matrix4());
        always.clear();
        columns = rows = 0;
        struct Box {
            int32_t slot;
            double x0, x1, z0, z1;
        };
        std::vector<Box> boxes;
        double lowX = 0, highX = 0, lowZ = 0, highZ = 0;
        for (int32_t i = 0; i < collidable_count; ++i) {
            const SceneNode* node = collidable_nodes[i];
            Entry& e = entries[size_t(i)];
            e.node = node;
            if (!node) continue;
            e.centre = node->WorldPosition();
            e.radius = node->radius;
            e.reach = ReachOf(*node);
            worlds[size_t(i)] = node->world;
            const Vector3& c = e.centre;
            // A sphere that is not finite passes the cull wherever it is.
            if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(e.radius) ||
                e.radius < 0) {
                always.push_back(i);
                continue;
            }
            double r = double(e.radius);
            double widen = 1e-4 * (r + std::fabs(double(c.x)) + std::fabs(double(c.z)) + 1);
            Box b{i, double(c.x) - r - widen, double(c.x) + r + widen, double(c.z) - r - widen,
                  double(c.z) + r + widen};
            if (boxes.empty()) {
                lowX = b.x0, highX = b.x1, lowZ = b.z0, highZ = b.z1;
            } else {
                lowX = std::min(lowX, b.x0), highX = std::max(highX, b.x1);
                lowZ = std::min(lowZ, b.z0), highZ = std::max(highZ, b.z1);
            }
            boxes.push_back(b);
        }
        if (boxes.empty()) return;
        // About 32 columns along the longer side.
        minX = lowX;
        minZ = lowZ;
        cellSize = std::max({highX - lowX, highZ - lowZ, 1.0}) / 32;
        columns = std::clamp(int32_t((highX - lowX) / cellSize) + 1, 1, 33);
        rows = std::clamp(int32_t((highZ - lowZ) / cellSize) + 1, 1, 33);
        std::vector<uint32_t> counts(size_t(columns) * size_t(rows) + 1, 0);
        auto each = [&](const Box& b, auto&& visit) {
            for (int32_t r = Row(b.z0), r1 = Row(b.z1); r <= r1; ++r)
                for (int32_t c = Column(b.x0), c1 = Column(b.x1); c <= c1; ++c) visit(r * columns + c);
        };
        for (const Box& b : boxes) each(b, [&](int32_t cell) { ++counts[size_t(cell) + 1]; });
        for (size_t k = 1; k < counts.size(); ++k) counts[k] += counts[k - 1];
        cellFirst = counts;
        cellSlots.assign(counts.back(), 0);
        for (const Box& b : boxes) each(b, [&](int32_t cell) { cellSlots[counts[size_t(cell)]++] = uint16_t(b.slot); });
    }

    bool made = false;
    bool trusted = false;
    std::vector<Entry> entries;
    std::vector<Matrix4> worlds;  // each entry's world matrix when the index was made
    std::vector<int32_t> always;
    std::vector<uint32_t> cellFirst;
    std::vector<uint16_t> cellSlots;
    double minX = 0, minZ = 0, cellSize = 1;
    int32_t columns = 0, rows = 0;
};
StaticIndex static_index;
int32_t collision_frame_depth = 0;

void ForgetStaticIndex() {
    static_index.Forget();
    ForgetMeshCulls();
}

// Boxes around runs of a level mesh's polygons, in the mesh's own space: a trace skips the
// polygons of a run whose box its ray's line passes wide of, and tests the rest in order, so
// it finds what a test of every polygon finds. A box holds each triangle widened by what
// RayHitsPolygon's edge margin and rounding can accept beside it (the edge margin reaches
// farthest at the sharpest corner); a run with a polygon that is not a plain triangle whose
// normal is its corners' own up to rounding (a sliver, a quad, a normal set by hand) gets no
// box and is always tested. Made on the first trace that reaches the mesh, and made again when the
// mesh's positions changed (its count of changes, its arrays) or the list was built again.
constexpr int32_t CULL_RUN = 4;

struct CullBox {
    Vector3 low, high;
    bool always = false;
};

struct MeshCull {
    const Mesh* mesh = nullptr;
    const MeshVertex* vertices = nullptr;
    const Polygon* polygons = nullptr;
    int32_t vertexCount = 0, polygonCount = 0;
    uint32_t version = 0, normalsVersion = 0;
    std::vector<CullBox> runs;

    bool Fits(const Mesh& m) const {
        return mesh == &m && vertices == m.vertices && polygons == m.polygons && vertexCount == m.vertexCount &&
               polygonCount == m.polygonCount && version == m.positionsVersion && normalsVersion == m.normalsVersion;
    }
};
MeshCull mesh_culls[COLLISION_STATIC_LIMIT];

void ForgetMeshCulls() {
    for (MeshCull& c : mesh_culls) c = MeshCull{};
}

// How far beside the triangle a point RayHitsPolygon accepts can lie, with room for
// rounding; negative when the polygon is left to be tested whatever the ray.
double AcceptedReach(const Polygon& polygon) {
    if (polygon.cornerCount != 3 || !polygon.corners) return -1;
    for (int32_t k = 0; k < 3; ++k)
        if (!polygon.corners[k]) return -1;
    const Vector3& fa = polygon.corners[0]->position;
    const Vector3& fb = polygon.corners[1]->position;
    const Vector3& fc = polygon.corners[2]->position;
    // The normal must be the corners' own up to rounding (a mesh moved after its normals
    // were made keeps them within a few units in the last place).
    Vector3 made = TriangleNormal(fa, fb, fc);
    made.Normalize();
    const Vector3& n = polygon.normal;
    if (!(std::fabs(made.x - n.x) <= 1e-5f && std::fabs(made.y - n.y) <= 1e-5f && std::fabs(made.z - n.z) <= 1e-5f &&
          std::fabs(n.Length() - 1) <= 1e-5f))
        return -1;
    double p[3][3] = {{fa.x, fa.y, fa.z}, {fb.x, fb.y, fb.z}, {fc.x, fc.y, fc.z}};
    double scale = 1, diameter = 0, sharpest = 1;
    for (int32_t k = 0; k < 3; ++k) {
        const double* a = p[k];
        const double* b = p[(k + 1) % 3];
        const double* c = p[(k + 2) % 3];
        double ab[3], ac[3];
        for (int32_t i = 0; i < 3; ++i) {
            if (!std::isfinite(a[i])) return -1;
            scale = std::max(scale, std::fabs(a[i]) + 1);
            ab[i] = b[i] - a[i];
            ac[i] = c[i] - a[i];
        }
        double lab = std::sqrt(ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2]);
        double lac = std::sqrt(ac[0] * ac[0] + ac[1] * ac[1] + ac[2] * ac[2]);
        if (!(lab > 0) || !(lac > 0)) return -1;
        diameter = std::max(diameter, lab);
        double cosine = std::clamp((ab[0] * ac[0] + ab[1] * ac[1] + ab[2] * ac[2]) / (lab * lac), -1.0, 1.0);
        sharpest = std::min(sharpest, std::sqrt((1 - cosine) / 2));  // sin of the half angle
    }
    // The corners must turn about the normal the way the edge test reads them.
    double ab[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    double ac[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    double turn = (ab[1] * ac[2] - ab[2] * ac[1]) * polygon.normal.x +
                  (ab[2] * ac[0] - ab[0] * ac[2]) * polygon.normal.y +
                  (ab[0] * ac[1] - ab[1] * ac[0]) * polygon.normal.z;
    if (!(turn > 0) || sharpest < 0.01) return -1;
    // The edge margin (TRACE_EDGE_MARGIN of a unit normal) and the rounding of the edge
    // test, pushed out by the sharpest corner, then the tilt of the normal and the rounding
    // of the hit point.
    return (2 * TRACE_EDGE_MARGIN + 1e-5 * (scale + diameter)) / sharpest + 1e-3 * diameter + 1e-4 * scale;
}

const MeshCull& CullOf(int32_t slot, const Mesh& mesh) {
    MeshCull& cull = mesh_culls[slot];
    if (cull.Fits(mesh)) return cull;
    cull.mesh = &mesh;
    cull.vertices = mesh.vertices;
    cull.polygons = mesh.polygons;
    cull.vertexCount = mesh.vertexCount;
    cull.polygonCount = mesh.polygonCount;
    cull.version = mesh.positionsVersion;
    cull.normalsVersion = mesh.normalsVersion;
    cull.runs.assign(size_t((std::max(mesh.polygonCount, 0) + CULL_RUN - 1) / CULL_RUN), CullBox{});
    for (int32_t p = 0; p < mesh.polygonCount; ++p) {
        CullBox& box = cull.runs[size_t(p / CULL_RUN)];
        const Polygon& polygon = mesh.polygons[p];
        double reach = AcceptedReach(polygon);
        if (reach < 0) box.always = true;
        if (box.always) continue;
        auto r = float(reach);
        for (int32_t k = 0; k < 3; ++k) {
            const Vector3& c = polygon.corners[k]->position;
            Vector3 low(c.x - r, c.y - r, c.z - r), high(c.x + r, c.y + r, c.z + r);
            if (p % CULL_RUN == 0 && k == 0) {
                box.low = low;
                box.high = high;
            } else {
                box.low = {std::min(box.low.x, low.x), std::min(box.low.y, low.y), std::min(box.low.z, low.z)};
                box.high = {std::max(box.high.x, high.x), std::max(box.high.y, high.y), std::max(box.high.z, high.z)};
            }
        }
    }
    return cull;
}

// False only when the ray's line, from a little behind its origin on, misses the box
// (worked in double, so that its own rounding decides nothing). The direction is a unit
// vector.
bool LineMayMeet(const Ray& ray, const double (&lo)[3], const double (&hi)[3]) {
    double enter = -1, leave = 1e300;
    const double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const double d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    for (int32_t i = 0; i < 3; ++i) {
        if (d[i] == 0) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        double a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    return enter <= leave;
}

// The same for a run's box widened by `slack`.
bool LineMayMeet(const Ray& ray, const CullBox& box, float slack) {
    if (box.always) return true;
    const double lo[3] = {double(box.low.x) - slack, double(box.low.y) - slack, double(box.low.z) - slack};
    const double hi[3] = {double(box.high.x) + slack, double(box.high.y) + slack, double(box.high.z) + slack};
    return LineMayMeet(ray, lo, hi);
}

// Whether the ray's line may meet the box low..high (in the stored frames' space) once the
// centre is taken off, widened by `reach` and by what the blend's and the centring's
// rounding can move a position.
bool LineMayMeet(const Ray& ray, const Vector3& low, const Vector3& high, const Vector3& centre, double reach) {
    const double c[3] = {centre.x, centre.y, centre.z};
    const double l[3] = {low.x, low.y, low.z}, h[3] = {high.x, high.y, high.z};
    double magnitude = 1;
    for (int32_t i = 0; i < 3; ++i)
        magnitude = std::max({magnitude, std::fabs(l[i]), std::fabs(h[i]), std::fabs(c[i])});
    double widen = reach + 1e-5 * magnitude;
    double lo[3], hi[3];
    for (int32_t i = 0; i < 3; ++i) {
        lo[i] = l[i] - c[i] - widen;
        hi[i] = h[i] - c[i] + widen;
        // A box that is not finite, or is empty, holds nothing the trace can skip.
        if (!std::isfinite(lo[i]) || !std::isfinite(hi[i]) || !(lo[i] <= hi[i])) return true;
    }
    return LineMayMeet(ray, lo, hi);
}

// What a player slot's trace knows of the mesh's bounds, kept while the mesh and the
// animation's bounds are the ones it was found for.
struct MovingCull {
    const Mesh* mesh = nullptr;
    const MeshVertex* vertices = nullptr;
    const Polygon* polygons = nullptr;
    int32_t vertexCount = 0, polygonCount = 0;
    const VertexAnimation* animation = nullptr;
    AnimationBounds* bounds = nullptr;
    uint64_t serial = 0;
};
MovingCull moving_culls[COLLISION_DYNAMIC_SLOTS];

AnimationBounds* BoundsOf(int32_t slot, const Mesh& mesh, const VertexAnimation& animation) {
    MovingCull& cull = moving_culls[slot];
    const AnimationBounds* held = animation.bounds.Held();
    if (cull.mesh == &mesh && cull.vertices == mesh.vertices && cull.polygons == mesh.polygons &&
        cull.vertexCount == mesh.vertexCount && cull.polygonCount == mesh.polygonCount &&
        cull.animation == &animation && held && cull.bounds == held && cull.serial == held->Serial())
        return cull.bounds;
    cull = MovingCull{};
    AnimationBounds* bounds = AnimationBounds::Of(animation, mesh);
    if (!bounds) return nullptr;
    cull = {&mesh,      mesh.vertices, mesh.polygons,   mesh.vertexCount, mesh.polygonCount,
            &animation, bounds,        bounds->Serial()};
    return bounds;
}

// The nearest hit so far over the nodes tried.
struct Nearest {
    float best = 1e7f;
    Vector3 world;
};

// Tests polygons first .. end - 1 of the mesh in order against the ray in the mesh's space,
// keeping the nearest hit.
void TestPolygons(MeshObject& object, const Mesh& mesh, int32_t first, int32_t end, Ray& local, RayHit& hit,
                  Nearest& nearest) {
    for (int32_t p = first; p < end; ++p) {
        if (!RayHitsPolygon(local, mesh.polygons[p])) continue;
        float d = local.hit.Minus(local.origin).Length();
        if (d >= nearest.best) continue;
        nearest.best = d;
        nearest.world = local.hit.Transformed(object.world);
        hit.object = &object;
        hit.polygon = &mesh.polygons[p];
    }
}

// Whether the ray carried into a mesh's space is finite: the boxes' tests judge only those.
bool Finite(const Ray& ray) {
    return std::isfinite(ray.origin.x) && std::isfinite(ray.origin.y) && std::isfinite(ray.origin.z) &&
           std::isfinite(ray.direction.x) && std::isfinite(ray.direction.y) && std::isfinite(ray.direction.z);
}

// The polygon tests of a mesh the animation blend made, in order, over the runs whose box
// the ray's line may meet (and every run the blend may bring near a sliver), so that it
// finds what a test of every polygon finds; only the polygons tested have their normals made.
void TryMovingMesh(MeshObject& object, Mesh& mesh, AnimationBounds& bounds, const AnimationBlend& blend, Ray& local,
                   RayHit& hit, Nearest& nearest) {
    uint64_t boxed = bounds.BoxedRuns(blend.frameA, blend.frameB);
    // The rounding of the ray carried into the mesh's space, as for the level's runs.
    double slack =
        1e-4 * (std::max({std::fabs(local.origin.x), std::fabs(local.origin.y), std::fabs(local.origin.z)}) + 1);
    double reach = double(MOVING_POLYGON_REACH) + slack;
    const int32_t length = bounds.RunLength();
    for (int32_t r = 0; r < bounds.RunCount(); ++r) {
        int32_t first = r * length, end = std::min(first + length, mesh.polygonCount);
        if (boxed & (uint64_t(1) << r)) {
            Vector3 low, high;
            bounds.RunBox(blend.frameA, blend.frameB, r, low, high);
            if (!LineMayMeet(local, low, high, blend.centre, reach)) continue;
        }
        mesh.RefreshPolygonNormals(first, end - first);
        TestPolygons(object, mesh, first, end, local, hit, nearest);
    }
}

void TryNode(int32_t i, RayHit& hit, Nearest& nearest, const Ray& ray, float range, int32_t mode,
             const char* skipName) {
    SceneNode* node = collidable_nodes[i];
    if (!node || node->kind != NODE_MESH) return;
    // The range cull before the names: it is arithmetic, and removes most nodes.
    if (node->WorldPosition().Minus(ray.origin).Length() > range + node->radius) return;
    if (Skipped(node->name.Get(), mode, skipName)) return;
    // The sky is a mesh-kind node without a mesh object's geometry.
    auto* object = dynamic_cast<MeshObject*>(node);
    if (!object || !object->mesh) return;

    Ray local = RayIntoObject(ray, ToLocal(i, object->world));
    if (!RayHitsSphere(local, Sphere{{0, 0, 0}, object->radius})) return;

    Mesh& moving = *object->mesh;
    const AnimationBlend* blend = i >= collidable_count ? dynamic_blends[i - collidable_count] : nullptr;
    if (blend && blend->Holds(moving) && Finite(local)) {
        if (AnimationBounds* bounds = BoundsOf(i - collidable_count, moving, *blend->animation)) {
            TryMovingMesh(*object, moving, *bounds, *blend, local, hit, nearest);
            return;
        }
    }

    object->mesh->RefreshPolygonNormals();
    const Mesh& mesh = *object->mesh;
    // Level meshes stand still: their polygons are looked at through the runs' boxes.
    const MeshCull* cull = nullptr;
    float slack = 0;
    if (i < collidable_count && Finite(local)) {
        cull = &CullOf(i, mesh);
        slack =
            1e-4f * (std::max({std::fabs(local.origin.x), std::fabs(local.origin.y), std::fabs(local.origin.z)}) + 1);
    }
    for (int32_t first = 0; first < mesh.polygonCount; first += CULL_RUN) {
        if (cull && !LineMayMeet(local, cull->runs[size_t(first / CULL_RUN)], slack)) continue;
        TestPolygons(*object, mesh, first, std::min(first + CULL_RUN, mesh.polygonCount), local, hit, nearest);
    }
}

}  // namespace

CollisionFrame::CollisionFrame() {
    if (collision_frame_depth++ == 0) static_index.Trust();
}

CollisionFrame::~CollisionFrame() {
    if (--collision_frame_depth == 0) static_index.Distrust();
}

bool TraceWorld(RayHit& hit, SceneNode* root, Ray& ray, float range, int32_t mode, const char* skipName) {
    (void)root;
    hit.Clear();
    Nearest nearest;
    uint64_t bits[StaticIndex::WORDS];
    if (static_index.Candidates(ray.origin, range, bits)) {
        for (int32_t w = 0; w < StaticIndex::WORDS; ++w)
            for (uint64_t word = bits[w]; word; word &= word - 1) {
                int32_t slot = w * 64 + std::countr_zero(word);
                if (static_index.InRange(slot, ray.origin, range) && static_index.LineMayReach(slot, ray))
                    TryNode(slot, hit, nearest, ray, range, mode, skipName);
            }
    } else {
        for (int32_t i = 0; i < collidable_count; ++i) TryNode(i, hit, nearest, ray, range, mode, skipName);
    }
    for (int32_t i = collidable_count; i < collidable_count + COLLISION_DYNAMIC_SLOTS; ++i)
        TryNode(i, hit, nearest, ray, range, mode, skipName);
    if (!hit.polygon) return false;
    ray.hit = nearest.world;
    return true;
}
