/*
 * Copies a material's shading, blending, colour and flag fields into a MaterialState and turns its
 * two texture pointers into handles, so the snapshot holds no engine pointers.
 */
#include "drivers/opengl/material_state.h"

#include "engine/material.h"

namespace gldriver {

MaterialState SnapshotMaterial(const Material& m) {
    MaterialState s;
    s.shadeMode = m.shadeMode;
    s.transparency = m.transparency;
    s.srcBlend = m.srcBlend;
    s.dstBlend = m.dstBlend;
    s.texture1 = TextureHandle(m.texture);
    s.texture2 = TextureHandle(m.texture2);
    s.textureMode = m.textureMode;
    s.r = m.r;
    s.g = m.g;
    s.b = m.b;
    s.alpha = m.alpha;
    s.flags = m.flags;
    return s;
}

}  // namespace gldriver
