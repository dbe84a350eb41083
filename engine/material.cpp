/*
 * Keeps the transparent flag in step with the blend settings: a setter first stores its input,
 * then reruns the shared rule over all of them.
 */
#include "engine/material.h"

int32_t Material::SetTransparency(int32_t t) {
    transparency = t;
    return UpdateTransparency();
}

int32_t Material::SetSrcBlend(int32_t code) {
    srcBlend = code;
    return UpdateTransparency();
}

int32_t Material::SetDstBlend(int32_t code) {
    dstBlend = code;
    return UpdateTransparency();
}

// Stores both factors before the single recompute, so the flag is never derived from a new source
// paired with an old destination.
int32_t Material::SetBlend(int32_t src, int32_t dst) {
    srcBlend = src;
    dstBlend = dst;
    return UpdateTransparency();
}

Material* DebugMaterial() {
    static Material material;
    return &material;
}
