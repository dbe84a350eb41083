// A screen-space rectangle drawn through RenderDevice::DrawRect: 2D pictures and glyphs.
#pragma once
#include <cstdint>

#include "engine/vertex.h"

class Material;
class Texture;

struct ScreenRect {
    // A new default material on the texture, owned by the rectangle.
    explicit ScreenRect(Texture* texture);
    // The caller's material, not owned.
    explicit ScreenRect(Material* material);
    ~ScreenRect();
    ScreenRect(const ScreenRect&) = delete;
    ScreenRect& operator=(const ScreenRect&) = delete;

    // Corner 0 top-left and corner 1 bottom-right, in screen pixels with a depth in z.
    void SetCorners(float x0, float y0, float x1, float y1, float depth = 0);
    void SetTexCoords(float u0, float v0, float u1, float v1);

    Material* material = nullptr;
    Vertex corner0;
    Vertex corner1;
    float rhw = 1.0f;       // carried for the render device
    uint32_t rectWord = 0;  // likewise

private:
    Material* ownedMaterial = nullptr;
};
