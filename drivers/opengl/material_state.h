// The device's copy of a material: the fields it draws with, the textures as their device
// handles.
#pragma once
#include <cstdint>

#include "engine/material.h"

class Material;
class Texture;

namespace gldriver {

struct MaterialState {
    int32_t shadeMode = SHADE_SMOOTH;
    int32_t transparency = 0;
    int32_t srcBlend = BLEND_ONE, dstBlend = BLEND_ZERO;
    uint32_t texture1 = 0, texture2 = 0;
    int32_t textureMode = 1;
    float r = 0.5f, g = 0.5f, b = 0.6f, alpha = 1.0f;
    uint32_t flags = 0;

    bool Transparent() const { return (flags & 1u) != 0; }
};

MaterialState SnapshotMaterial(const Material& material);
// The device handle a texture carries, 0 for none.
uint32_t TextureHandle(const Texture* texture);

}  // namespace gldriver
