// How the render device fills a polygon: shading, blending, up to two textures and a
// colour. The device reads the record directly. TRANSPARENT is derived: every setter that
// can change whether drawing blends with the screen recomputes it.
#pragma once
#include <cstdint>

#include "engine/blend_code.h"
#include "engine/owned_string.h"

class Texture;

enum MaterialFlags : uint32_t {
    MATERIAL_TRANSPARENT = 1,      // derived by UpdateTransparency
    MATERIAL_TWO_SIDED = 2,        // set by the model import and the camera-frustum material
    MATERIAL_SECOND_TEXTURE = 16,  // set by the model import when a second texture is present
};

enum ShadeMode : int32_t { SHADE_FRUSTUM = 0, SHADE_FLAT = 1, SHADE_SMOOTH = 2 };

class Material {
public:
    // Constant-initialised, so the program's global materials exist before any static
    // constructor could use them.
    constexpr Material() { UpdateTransparency(); }

    void SetShadeMode(int32_t mode) { shadeMode = mode; }
    // Each stores, recomputes TRANSPARENT and returns it (1 or 0).
    int32_t SetTransparency(int32_t t);
    int32_t SetSrcBlend(int32_t code);
    int32_t SetDstBlend(int32_t code);
    int32_t SetBlend(int32_t src, int32_t dst);
    constexpr int32_t UpdateTransparency() {
        int32_t t = (transparency > 0 || srcBlend != BLEND_ONE || dstBlend != BLEND_ZERO) ? 1 : 0;
        // Without a destination term the screen's colour does not show through.
        if (dstBlend == BLEND_ZERO && (srcBlend == BLEND_SRC_ALPHA || srcBlend == BLEND_INV_SRC_ALPHA)) t = 0;
        if ((dstBlend == BLEND_SRC_COLOUR || dstBlend == BLEND_DEST_ALPHA) &&
            (srcBlend == BLEND_INV_SRC_COLOUR || srcBlend == BLEND_INV_DEST_ALPHA))
            t = 0;
        if (t)
            flags |= MATERIAL_TRANSPARENT;
        else
            flags &= ~uint32_t(MATERIAL_TRANSPARENT);
        return t;
    }
    bool IsTransparent() const { return (flags & MATERIAL_TRANSPARENT) != 0; }

    void SetColour(float red, float green, float blue) {
        r = red;
        g = green;
        b = blue;
    }

    int32_t shadeMode = SHADE_SMOOTH;
    int32_t transparency = 0;
    int32_t srcBlend = BLEND_ONE;
    int32_t dstBlend = BLEND_ZERO;
    OwnedString name;
    Texture* texture = nullptr;   // not owned
    Texture* texture2 = nullptr;  // not owned
    int32_t textureMode = 1;      // carried for the render device
    float r = 0.5f, g = 0.5f, b = 0.6f;
    float alpha = 1.0f;
    float r2 = 0, g2 = 0, b2 = 0;  // carried for the render device
    uint32_t flags = 0;
};

// The default material that the debug drawings (normals, boxes, spheres, axes, outlines and
// the frustum's lines) select; nothing changes it.
Material* DebugMaterial();
