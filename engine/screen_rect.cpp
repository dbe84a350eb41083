#include "engine/screen_rect.h"

#include "engine/material.h"

ScreenRect::ScreenRect(Texture* texture) : ownedMaterial(new Material) {
    ownedMaterial->texture = texture;
    material = ownedMaterial;
}

ScreenRect::ScreenRect(Material* m) : material(m) {}

// The material this rectangle made goes with it; a caller's stays the caller's.
ScreenRect::~ScreenRect() { delete ownedMaterial; }

void ScreenRect::SetCorners(float x0, float y0, float x1, float y1, float depth) {
    corner0.position = {x0, y0, depth};
    corner1.position = {x1, y1, depth};
}

void ScreenRect::SetTexCoords(float u0, float v0, float u1, float v1) {
    corner0.uv = {u0, v0};
    corner1.uv = {u1, v1};
}
