// Plays a queue of frame numbers of a vertex animation onto a mesh, blending linearly from
// one frame to the next.
#pragma once
#include <cstdint>
#include <deque>

#include "engine/vector.h"

class Log;
class Mesh;
class MeshObject;
struct MeshVertex;
struct VertexAnimation;

// What the last step made a mesh's positions from: every vertex blended between stored
// frames frameA and frameB of the animation at some point from 0 to 1, then the centre
// taken off. It holds while the mesh, its vertex array and its count of position changes
// are the ones noted here.
struct AnimationBlend {
    const VertexAnimation* animation = nullptr;  // null: the positions came from no blend
    const Mesh* mesh = nullptr;
    const MeshVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    uint32_t positionsVersion = 0;
    int32_t frameA = 0, frameB = 0;
    Vector3 centre;

    // Whether the mesh's positions are still those the blend made.
    bool Holds(const Mesh& m) const;
};

class AnimationQueue {
public:
    void Push(int32_t frame) { frames.push_back(frame); }
    // first..last inclusive; nothing when last < first.
    void PushRange(int32_t first, int32_t last);
    // Drops every queued frame but the first two.
    void KeepCurrent();
    // Mode 0 drops everything, mode 1 keeps the current two.
    void Clear(int32_t mode);
    // One blend step onto the object's mesh (mode 0, linear, is the only one). True while the
    // blend between the first two frames goes on; when it reaches 1 the first frame is dropped
    // and the result says whether at least three frames remain. Frame numbers past the
    // animation and vertices past the mesh are left alone.
    bool Step(MeshObject* object, const VertexAnimation* animation, float step, int32_t mode, Log* log);

    int32_t Length() const { return int32_t(frames.size()); }

    std::deque<int32_t> frames;
    uint8_t firstStep = 1;
    float t = 0;
    // Set by each step: a blend only when every vertex of the mesh came from the two frames.
    AnimationBlend blend;
};
