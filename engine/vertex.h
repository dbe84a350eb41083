// The immediate-mode vertex that drawing operations hand to the render device one at a
// time; the mesh variant extends it (engine/mesh.h).
#pragma once
#include "engine/vector.h"

struct Vertex {
    Vector3 position;
    Vector3 normal;
    float r = 0, g = 0, b = 0;
    float alpha = 0;
    TexCoord uv;
    TexCoord uv2;

    void SetColour(float red, float green, float blue, float a = 1.0f) {
        r = red;
        g = green;
        b = blue;
        alpha = a;
    }
    void SetColour(const Vector3& c, float a = 1.0f) { SetColour(c.x, c.y, c.z, a); }
};

static_assert(sizeof(Vertex) == 56);
