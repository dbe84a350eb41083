// What level preparation makes of a level model: the vertex count after welding (the baked
// lighting casts one shadow ray per vertex) and the number of collision nodes after the
// octree division with its limit of 32 polygons (the collision list holds at most 1016).
#pragma once
#include <cstddef>

#include "tools/lib/content_model.h"

namespace content {

struct LevelBudget {
    size_t weldedVertices = 0;
    size_t polygons = 0;
    size_t collisionNodes = 0;
};

constexpr size_t LEVEL_COLLISION_NODES = 1016;
constexpr size_t LEVEL_SHADOW_TESTS = 200000;

LevelBudget MeasureLevel(const ContentModel& model);

// Distinct positions on the weld grid, in first-seen order: the welded mesh's vertices.
// `remap` receives the welded index of every original vertex.
size_t WeldedVertexCount(const ModelMesh& mesh, float grid, std::vector<int>* remap = nullptr);

}  // namespace content
