#include "game/animation_bounds.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/mesh.h"
#include "game/collision_trace.h"
#include "game/vertex_animation.h"

namespace {
uint64_t bounds_made = 0;

struct Point {
    double x, y, z;
};
Point PointOf(const Vector3& v) { return {v.x, v.y, v.z}; }
Point Minus(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point Plus(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point Scaled(const Point& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Point CrossOf(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double DotOf(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double LengthOf(const Point& a) { return std::sqrt(DotOf(a, a)); }
}  // namespace

AnimationBounds* AnimationBounds::Of(const VertexAnimation& animation, const Mesh& mesh) {
    if (mesh.polygonCount <= 0 || !mesh.polygons) return nullptr;
    std::unique_ptr<AnimationBounds>& held = animation.bounds.bounds;
    if (!held || !held->Fits(mesh)) held.reset(new AnimationBounds(animation, mesh));
    return held.get();
}

AnimationBounds::AnimationBounds(const VertexAnimation& animation_, const Mesh& mesh)
    : animation(&animation_), vertexCount(mesh.vertexCount), polygonCount(mesh.polygonCount) {
    serial = ++bounds_made;
    // At most 64 runs, so that a pair's runs fit one word.
    runLength = std::max(16, (polygonCount + 63) / 64);
    runCount = (polygonCount + runLength - 1) / runLength;
    corners.assign(size_t(polygonCount) * 3, -1);
    for (int32_t p = 0; p < polygonCount; ++p) {
        const Polygon& polygon = mesh.polygons[p];
        bool plain = polygon.cornerCount == 3 && polygon.corners;
        for (int32_t k = 0; plain && k < 3; ++k) {
            const MeshVertex* c = polygon.corners[k];
            plain = c && c >= mesh.vertices && c < mesh.vertices + mesh.vertexCount;
        }
        if (!plain) {
            unboxable |= uint64_t(1) << (p / runLength);
            continue;
        }
        for (int32_t k = 0; k < 3; ++k) corners[size_t(p) * 3 + size_t(k)] = mesh.IndexOf(polygon.corners[k]);
    }
    frameBoxes.resize(size_t(std::max(animation->frameCount, 0)));
}

bool AnimationBounds::Fits(const Mesh& mesh) const {
    if (mesh.vertexCount != vertexCount || mesh.polygonCount != polygonCount) return false;
    for (int32_t p = 0; p < polygonCount; ++p) {
        const Polygon& polygon = mesh.polygons[p];
        const int32_t* made = &corners[size_t(p) * 3];
        if (made[0] < 0) {
            // Left unboxed: still so only if it is no plain triangle of the mesh's own corners.
            bool plain = polygon.cornerCount == 3 && polygon.corners;
            for (int32_t k = 0; plain && k < 3; ++k) {
                const MeshVertex* c = polygon.corners[k];
                plain = c && c >= mesh.vertices && c < mesh.vertices + mesh.vertexCount;
            }
            if (plain) return false;
            continue;
        }
        if (polygon.cornerCount != 3 || !polygon.corners) return false;
        for (int32_t k = 0; k < 3; ++k)
            if (polygon.corners[k] != mesh.vertices + made[k]) return false;
    }
    return true;
}

const std::vector<Vector3>& AnimationBounds::FrameBoxes(int32_t frame) {
    std::vector<Vector3>& boxes = frameBoxes[size_t(frame)];
    if (!boxes.empty()) return boxes;
    const std::vector<Vector3>& positions = animation->frames[size_t(frame)];
    boxes.assign(size_t(runCount) * 2, Vector3());
    for (int32_t r = 0; r < runCount; ++r) {
        Vector3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (int32_t p = r * runLength, end = std::min(p + runLength, polygonCount); p < end; ++p) {
            const int32_t* c = &corners[size_t(p) * 3];
            if (c[0] < 0) continue;
            for (int32_t k = 0; k < 3; ++k) WidenBox(positions[size_t(c[k])], low, high);
        }
        boxes[size_t(r) * 2] = low;
        boxes[size_t(r) * 2 + 1] = high;
    }
    return boxes;
}

void AnimationBounds::RunBox(int32_t a, int32_t b, int32_t run, Vector3& low, Vector3& high) {
    const std::vector<Vector3>& first = FrameBoxes(a);
    const std::vector<Vector3>& second = FrameBoxes(b);
    const Vector3& l0 = first[size_t(run) * 2];
    const Vector3& h0 = first[size_t(run) * 2 + 1];
    const Vector3& l1 = second[size_t(run) * 2];
    const Vector3& h1 = second[size_t(run) * 2 + 1];
    low = {std::min(l0.x, l1.x), std::min(l0.y, l1.y), std::min(l0.z, l1.z)};
    high = {std::max(h0.x, h1.x), std::max(h0.y, h1.y), std::max(h0.z, h1.z)};
}

// The traces' edge test takes a point P of the polygon's plane when, for each edge e_i from
// corner V_i, cross(e_i, P - V_i) . n >= -m |e_i| with m = TRACE_EDGE_MARGIN. With X =
// cross(V1 - V0, V2 - V0) (n is X made unit length) that reads: P's barycentric weight
// across edge i is at least -m |e_i| / |X|. Weights that sum to 1 and fall below 0 by at
// most d in all put P outside the box of the corners by at most d times the corners' span,
// so P lies within m |e| span / |X| <= m perimeter^2 / (2 |X|) of the box. The bound below
// asks for twice that within MOVING_POLYGON_REACH (room for the rounding of the test, of
// the normal and of the blend), for every blend between the two frames: each corner moves
// on a line, so X(t) = (1 - t) Xa + t Xb - t (1 - t) cross(Da, Db), with Da and Db how the
// two edges from V0 change from frame a to frame b. Its length is at least its part along
// any unit vector u, a quadratic in t whose least value over 0..1 is found exactly; each
// edge is no longer than the longer of its two ends.
bool AnimationBounds::ClearOfSlivers(int32_t polygon, int32_t a, int32_t b) const {
    const int32_t* c = &corners[size_t(polygon) * 3];
    if (c[0] < 0) return false;
    const std::vector<Vector3>& fa = animation->frames[size_t(a)];
    const std::vector<Vector3>& fb = animation->frames[size_t(b)];
    Point pa[3], pb[3];
    double magnitude = 0;
    for (int32_t k = 0; k < 3; ++k) {
        pa[k] = PointOf(fa[size_t(c[k])]);
        pb[k] = PointOf(fb[size_t(c[k])]);
        for (const Point& p : {pa[k], pb[k]})
            magnitude = std::max({magnitude, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    if (!std::isfinite(magnitude)) return false;
    Point a1 = Minus(pa[1], pa[0]), a2 = Minus(pa[2], pa[0]);
    Point b1 = Minus(pb[1], pb[0]), b2 = Minus(pb[2], pb[0]);
    Point xa = CrossOf(a1, a2), xb = CrossOf(b1, b2);
    Point bend = CrossOf(Minus(b1, a1), Minus(b2, a2));
    double la = LengthOf(xa), lb = LengthOf(xb);
    if (!(la > 0) || !(lb > 0)) return false;
    Point u = Plus(Scaled(xa, 1 / la), Scaled(xb, 1 / lb));
    double lu = LengthOf(u);
    if (!(lu > 1e-3)) return false;
    u = Scaled(u, 1 / lu);
    double alpha = DotOf(u, xa), beta = DotOf(u, xb), gamma = DotOf(u, bend);
    double least = std::min(alpha, beta);
    if (gamma > 0) {
        double t = (alpha + gamma - beta) / (2 * gamma);
        if (t > 0 && t < 1) least = std::min(least, alpha + (beta - alpha - gamma) * t + gamma * t * t);
    }
    double perimeter = 0;
    for (int32_t k = 0; k < 3; ++k) {
        int32_t next = (k + 1) % 3;
        perimeter += std::max(LengthOf(Minus(pa[next], pa[k])), LengthOf(Minus(pb[next], pb[k])));
    }
    double m = double(TRACE_EDGE_MARGIN);
    double wanted =
        1.01 * m * perimeter * perimeter / double(MOVING_POLYGON_REACH) + 1e-5 * (magnitude + 1) * perimeter;
    return least >= wanted;
}

uint64_t AnimationBounds::BoxedRuns(int32_t a, int32_t b) {
    // Frames the bounds were not made for, or that hold too few vertices, box nothing.
    for (int32_t f : {a, b})
        if (f < 0 || size_t(f) >= frameBoxes.size() || size_t(f) >= animation->frames.size() ||
            animation->frames[size_t(f)].size() < size_t(vertexCount))
            return 0;
    uint64_t key = (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
    auto found = boxedRuns.find(key);
    if (found != boxedRuns.end()) return found->second;
    uint64_t runs = 0;
    for (int32_t r = 0; r < runCount; ++r) {
        if (unboxable & (uint64_t(1) << r)) continue;
        bool clear = true;
        for (int32_t p = r * runLength, end = std::min(p + runLength, polygonCount); clear && p < end; ++p)
            clear = ClearOfSlivers(p, a, b);
        if (clear) runs |= uint64_t(1) << r;
    }
    boxedRuns.emplace(key, runs);
    return runs;
}

AnimationBoundsHolder::AnimationBoundsHolder() = default;
AnimationBoundsHolder::~AnimationBoundsHolder() = default;
AnimationBoundsHolder::AnimationBoundsHolder(const AnimationBoundsHolder&) {}
AnimationBoundsHolder& AnimationBoundsHolder::operator=(const AnimationBoundsHolder&) {
    bounds.reset();
    return *this;
}
AnimationBoundsHolder::AnimationBoundsHolder(AnimationBoundsHolder&&) noexcept {}
AnimationBoundsHolder& AnimationBoundsHolder::operator=(AnimationBoundsHolder&&) noexcept {
    bounds.reset();
    return *this;
}
void AnimationBoundsHolder::Reset() { bounds.reset(); }
