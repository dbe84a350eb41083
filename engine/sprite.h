// One textured square in screen space (the game's aiming mark).
#pragma once
#include "engine/material.h"
#include "engine/vector.h"

class RenderDevice;
class Texture;

class Sprite {
public:
    explicit Sprite(Texture* texture);

    // The square about `centre` (screen x, y and depth), half side `size` x scale along the
    // axes. The caller selects `material` on the device first. 0 without a device.
    int Draw(RenderDevice* device, const Vector3& centre, float size);

    Material material;
    float scale = 1.0f;
    // Half-axes in screen units per unit of size; other values rotate or stretch it.
    float axisX[2] = {1, 0};
    float axisY[2] = {0, 1};
    // Pulled off positive depths, never below 0.
    float depthBias = 0;
};
