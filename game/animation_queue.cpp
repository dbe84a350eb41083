#include "game/animation_queue.h"

#include <algorithm>
#include <cfloat>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "game/vertex_animation.h"

void AnimationQueue::PushRange(int32_t first, int32_t last) {
    for (int64_t f = first; f <= last; ++f) frames.push_back(int32_t(f));
}

void AnimationQueue::KeepCurrent() {
    if (frames.size() > 2) frames.resize(2);
}

void AnimationQueue::Clear(int32_t mode) {
    if (mode == 1)
        KeepCurrent();
    else if (mode == 0)
        frames.clear();
}

bool AnimationBlend::Holds(const Mesh& m) const {
    return animation && mesh == &m && vertices == m.vertices && vertexCount == m.vertexCount &&
           positionsVersion == m.positionsVersion;
}

bool AnimationQueue::Step(MeshObject* object, const VertexAnimation* animation, float step, int32_t mode, Log* log) {
    (void)mode;
    (void)log;
    if (!object || frames.empty()) return false;
    Mesh* mesh = object->mesh;
    bool usable = mesh && animation && animation->frameCount > 0;
    Vector3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    blend = AnimationBlend{};
    AnimationBlend made;
    if (usable) {
        // A replaced file may hold fewer frames or vertices than the queue and the mesh expect.
        auto indexOf = [animation](int32_t f) { return std::clamp(f, 0, animation->frameCount - 1); };
        auto frameOf = [&](int32_t f) -> const std::vector<Vector3>& { return animation->frames[size_t(indexOf(f))]; };
        const std::vector<Vector3>& a = frameOf(frames[0]);
        const std::vector<Vector3>& b = frameOf(frames.size() > 1 ? frames[1] : frames[0]);
        int32_t n = std::min({animation->vertexCount, mesh->vertexCount, int32_t(a.size()), int32_t(b.size())});
        if (n == mesh->vertexCount && t >= 0 && t <= 1) {
            made.animation = animation;
            made.frameA = indexOf(frames[0]);
            made.frameB = indexOf(frames.size() > 1 ? frames[1] : frames[0]);
        }
        if (firstStep) {
            for (int32_t v = 0; v < n; ++v) mesh->vertices[v].position = a[size_t(v)];
            firstStep = 0;
        }
        // The box of the new positions as they are made, for the centring below.
        for (int32_t v = 0; v < n; ++v) {
            Vector3& p = mesh->vertices[v].position;
            p = a[size_t(v)].Plus(b[size_t(v)].Minus(a[size_t(v)]).Scaled(t));
            WidenBox(p, low, high);
        }
        for (int32_t v = std::max(n, 0); v < mesh->vertexCount; ++v) WidenBox(mesh->vertices[v].position, low, high);
    }
    t += step;
    if (usable) {
        // The normals wait until a trace reaches the mesh's polygons or the mesh is drawn.
        mesh->PositionsChanged();
        // Centring and the bounds a mesh object's update takes from its mesh, in one go; the
        // bounds do not depend on the pivot, and their low corner is the pivot's height.
        Vector3 centre = mesh->CentreAndComputeBounds(low, high);
        if (made.animation) {
            made.mesh = mesh;
            made.vertices = mesh->vertices;
            made.vertexCount = mesh->vertexCount;
            made.positionsVersion = mesh->positionsVersion;
            made.centre = centre;
            blend = made;
        }
        TakeMeshBounds(*object, *mesh);
        object->pivot.y = mesh->boundsMin.y;
    }
    if (t < 1.0f) return true;
    t = 0;
    frames.pop_front();
    return frames.size() >= 3;
}
