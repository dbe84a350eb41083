// Transparent mesh polygons wait here until the next flush, clear or frame end and are
// then drawn back to front, so that what lies behind them is drawn first.
#pragma once
#include <cstdint>
#include <vector>

#include "drivers/opengl/device_vertex.h"
#include "drivers/opengl/draw_setup.h"

namespace gldriver {

class TransparentQueue {
public:
    // A batch drawn with this setup; returns its index for AddTriangle.
    int32_t AddBatch(const DrawSetup& setup);
    // One triangle of a batch at this camera depth.
    void AddTriangle(int32_t batch, const DeviceVertex& a, const DeviceVertex& b, const DeviceVertex& c, float depth);
    bool Empty() const { return triangles.empty(); }
    void Clear();

    struct Run {
        int32_t batch;
        int32_t firstVertex;
        int32_t vertexCount;
    };
    // Puts the triangles in drawing order (farthest first, equal depths in the order they
    // came) into `ordered` and the runs of one batch each into `runs`.
    void Sort(std::vector<DeviceVertex>* ordered, std::vector<Run>* runs);
    const DrawSetup& Batch(int32_t index) const { return batches[size_t(index)]; }

private:
    struct Triangle {
        float depth;
        int32_t batch;
        int32_t firstVertex;
    };
    std::vector<DrawSetup> batches;
    std::vector<Triangle> triangles;
    std::vector<DeviceVertex> vertices;
};

}  // namespace gldriver
