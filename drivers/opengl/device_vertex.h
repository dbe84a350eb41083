// The vertex the plug-in streams to OpenGL. It has the layout of the engine's `Vertex`, so
// immediate primitives go to the GPU as the caller handed them.
#pragma once
#include <cstddef>

#include "engine/vertex.h"

namespace gldriver {

struct DeviceVertex {
    float x, y, z;
    float nx, ny, nz;
    float r, g, b, a;
    float u, v;
    float u2, v2;
};

static_assert(sizeof(DeviceVertex) == sizeof(Vertex));
static_assert(offsetof(Vertex, normal) == offsetof(DeviceVertex, nx));
static_assert(offsetof(Vertex, r) == offsetof(DeviceVertex, r));
static_assert(offsetof(Vertex, alpha) == offsetof(DeviceVertex, a));
static_assert(offsetof(Vertex, uv) == offsetof(DeviceVertex, u));
static_assert(offsetof(Vertex, uv2) == offsetof(DeviceVertex, u2));

// What most mesh polygons need: no vertex colour and no second texture.
struct CompactVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

static_assert(sizeof(CompactVertex) == 32);

}  // namespace gldriver
