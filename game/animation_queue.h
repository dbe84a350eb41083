// Plays a queue of frame numbers of a vertex animation onto a mesh, blending linearly from
// one frame to the next.
#pragma once
#include <cstdint>
#include <deque>

class Log;
class MeshObject;
struct VertexAnimation;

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
};
