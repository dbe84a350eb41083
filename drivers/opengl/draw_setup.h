// Everything one GL draw call needs, taken from the device's state at the moment of the
// call, so that a queued transparent polygon is drawn later exactly as it would have been.
#pragma once
#include <cstdint>

#include "drivers/opengl/device_math.h"
#include "drivers/opengl/gl_api.h"
#include "drivers/opengl/shader_cache.h"

namespace gldriver {

struct LightState {
    bool point = false;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 1};
    float colour[3] = {1, 1, 1};
    float intensity = 1, range = 100;
};

struct FogState {
    bool enabled = false;
    float colour[3] = {0.5f, 0.5f, 0.5f};
    float start = 0.5f, end = 1.0f;  // fractions of the far distance
};

struct DrawSetup {
    uint32_t colourMode = COLOUR_VERTEX;
    bool chrome = false;
    uint32_t texture1 = 0, texture2 = 0;  // device handles, resolved when drawn
    bool blend = false;
    GLenum srcBlend = GL_ONE, dstBlend = GL_ZERO;
    bool depthTest = false, depthWrite = false;
    bool fog = false;
    bool worldLighting = false;  // lights in world space; else already in the mesh's space
    bool compact = false;        // the vertices are CompactVertex records
    Mat4 clip;
    Mat4 world;
    float normalMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float depthRow[4] = {0, 0, 0, 0};
    float material[4] = {1, 1, 1, 1};
    float ambient[3] = {0, 0, 0};
    int32_t lightCount = 0;
    LightState lights[MAX_LIGHTS];
    float fogColour[3] = {0, 0, 0};
    float fogRange[2] = {0, 1};
    // In GL's terms: origin at the bottom-left of the frame.
    int32_t viewport[4] = {0, 0, 0, 0};
};

// Blend code to GL factor; unknown codes give the fallback.
GLenum BlendFactor(int32_t code, GLenum fallback);

}  // namespace gldriver
