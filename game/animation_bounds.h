// Bounds that come with the stored frames of a vertex animation, for the collision traces
// that reach a mesh the animation moves: the mesh's polygons in fixed runs, and for each
// stored frame the box of each run's corners there (made the first time the frame is asked
// for, then kept). A vertex blended between two stored frames lies in the union of its
// positions' boxes in the two, so a ray that passes wide of the two frames' boxes of a run
// meets none of its polygons in any blend of them, with one exception: the traces' edge
// test widens each edge by TRACE_EDGE_MARGIN, and a polygon near a sliver accepts points far
// beyond its corners. Which runs hold no polygon that is, or on the way between the two
// frames comes near, a sliver is worked out once for each pair of frames blended.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/vector.h"

class Mesh;
struct VertexAnimation;

// How far outside the box of its corners a hit point can lie that the traces' widened edge
// test accepts on a polygon the pair of frames leaves clear of slivers (with a margin of 2).
constexpr float MOVING_POLYGON_REACH = 0.25f;

class AnimationBounds {
public:
    // The bounds of the mesh's polygons over the animation's frames, kept with the
    // animation: made when first asked for, and made afresh for a mesh whose polygons use
    // other corners than those they were made for.
    static AnimationBounds* Of(const VertexAnimation& animation, const Mesh& mesh);

    int32_t RunLength() const { return runLength; }
    int32_t RunCount() const { return runCount; }
    // Made anew each time bounds are made, so that bounds made at the address of others are
    // told apart from them.
    uint64_t Serial() const { return serial; }
    // The runs (bit r for run r) whose box may stand for their polygons while stored
    // frames a and b are blended; the others are tested whatever the ray.
    uint64_t BoxedRuns(int32_t a, int32_t b);
    // The box of the run's corners over stored frames a and b, before any centring.
    void RunBox(int32_t a, int32_t b, int32_t run, Vector3& low, Vector3& high);

private:
    AnimationBounds(const VertexAnimation& animation, const Mesh& mesh);
    bool Fits(const Mesh& mesh) const;
    const std::vector<Vector3>& FrameBoxes(int32_t frame);  // low, high by run
    bool ClearOfSlivers(int32_t polygon, int32_t a, int32_t b) const;

    const VertexAnimation* animation = nullptr;
    int32_t vertexCount = 0, polygonCount = 0;
    int32_t runLength = 16, runCount = 0;
    uint64_t serial = 0;
    std::vector<int32_t> corners;  // three vertex indices by polygon; -1 for a polygon no box holds
    uint64_t unboxable = 0;        // runs with such a polygon
    std::vector<std::vector<Vector3>> frameBoxes;
    std::unordered_map<uint64_t, uint64_t> boxedRuns;
};

// An animation's bounds, which hold for the frames as they stand: loading frames lets them
// go, and a copy or a moved animation starts without (bounds are kept only by the
// animation they were made from).
class AnimationBoundsHolder {
public:
    AnimationBoundsHolder();
    ~AnimationBoundsHolder();
    AnimationBoundsHolder(const AnimationBoundsHolder&);
    AnimationBoundsHolder& operator=(const AnimationBoundsHolder&);
    AnimationBoundsHolder(AnimationBoundsHolder&&) noexcept;
    AnimationBoundsHolder& operator=(AnimationBoundsHolder&&) noexcept;
    void Reset();
    const AnimationBounds* Held() const { return bounds.get(); }

private:
    friend class AnimationBounds;
    std::unique_ptr<AnimationBounds> bounds;
};
