/*
 * Collects triangles whose vertices lie three by three in one array, sorts only the small records
 * that point at them, and then copies the vertices out in drawing order. A batch must be added
 * before its triangles, and Clear empties all three arrays together because the triangle records
 * index the other two.
 */
#include "drivers/opengl/transparent_queue.h"

#include <algorithm>

namespace gldriver {

int32_t TransparentQueue::AddBatch(const DrawSetup& setup) {
    batches.push_back(setup);
    return int32_t(batches.size() - 1);
}

void TransparentQueue::AddTriangle(int32_t batch, const DeviceVertex& a, const DeviceVertex& b, const DeviceVertex& c,
                                   float depth) {
    if (batch < 0 || size_t(batch) >= batches.size()) return;
    triangles.push_back({depth, batch, int32_t(vertices.size())});
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
}

void TransparentQueue::Clear() {
    batches.clear();
    triangles.clear();
    vertices.clear();
}

void TransparentQueue::Sort(std::vector<DeviceVertex>* ordered, std::vector<Run>* runs) {
    std::stable_sort(triangles.begin(), triangles.end(),
                     [](const Triangle& a, const Triangle& b) { return a.depth > b.depth; });
    ordered->clear();
    runs->clear();
    ordered->reserve(vertices.size());
    for (const Triangle& t : triangles) {
        // Neighbours of the same batch share a run: sorted batches 0, 0, 1, 0 give three runs,
        // starting at vertices 0, 6 and 9.
        if (runs->empty() || runs->back().batch != t.batch) runs->push_back({t.batch, int32_t(ordered->size()), 0});
        for (int i = 0; i < 3; ++i) ordered->push_back(vertices[size_t(t.firstVertex + i)]);
        runs->back().vertexCount += 3;
    }
}

}  // namespace gldriver
