// All triangles of a level in world space with a grid over the ground plane, for the ray
// tests the builder and the content check make: where the floor under a spawn point is,
// whether a bot's walk between two waypoints meets a wall.
#pragma once
#include <vector>

#include "engine/vector.h"
#include "tools/lib/content_model.h"

namespace content {

struct SoupTriangle {
    Vector3 a, b, c;
    Vector3 normal;  // the engine's face normal, unit length
};

struct SoupHit {
    float distance = 0;
    Vector3 point;
    Vector3 normal;
};

class TriangleSoup {
public:
    TriangleSoup() = default;
    explicit TriangleSoup(const ContentModel& model);
    void Add(const Vector3& a, const Vector3& b, const Vector3& c);
    void Finish();  // builds the grid; call after the last Add

    // The nearest triangle that faces the ray (the game's one-sided rule) within maxDistance.
    bool Cast(const Vector3& origin, const Vector3& direction, float maxDistance, SoupHit& hit) const;
    size_t Size() const { return triangles.size(); }
    const std::vector<SoupTriangle>& Triangles() const { return triangles; }

private:
    std::vector<SoupTriangle> triangles;
    float minX = 0, minZ = 0, cell = 64;
    int cellsX = 0, cellsZ = 0;
    std::vector<std::vector<int>> grid;
};

}  // namespace content
