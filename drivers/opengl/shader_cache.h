// The GLSL programs of the plug-in: one source compiled in variants by lighting mode,
// textures and fog, each made on first use. A lit program loops over as many lights as the
// draw has, so one program serves every number of lights and no frame waits for a new one
// when a mesh comes into reach of another lamp.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "drivers/opengl/gl_api.h"

namespace gldriver {

constexpr int MAX_LIGHTS = 8;

enum ColourMode : uint32_t {
    COLOUR_VERTEX = 0,  // immediate primitives: the vertex colour and alpha
    COLOUR_UNLIT = 1,   // shade mode 0: material + vertex colour
    COLOUR_LIT = 2,     // material x (ambient + lights) + vertex colour
};

enum ProgramBits : uint32_t {
    PROGRAM_MODE_MASK = 3,
    PROGRAM_TEXTURE1 = 4,
    PROGRAM_TEXTURE2 = 8,
    PROGRAM_CHROME = 16,  // the second texture counts twice
    PROGRAM_FOG = 32,
    // Lights in world space, for world matrices that scale or shear; otherwise the device
    // moves the lights into the mesh's own space and the shader skips the transforms.
    PROGRAM_WORLD_LIGHTING = 1 << 14,
};

// Attribute slots, bound before linking.
enum Attribute : GLuint {
    ATTRIB_POSITION = 0,
    ATTRIB_NORMAL = 1,
    ATTRIB_COLOUR = 2,
    ATTRIB_UV = 3,
    ATTRIB_UV2 = 4,
};

struct Program {
    GLuint id = 0;
    bool failed = false;
    GLint clip = -1, world = -1, normalMatrix = -1, depthRow = -1;
    GLint material = -1, ambient = -1;
    GLint directionalCount = -1, pointCount = -1;
    GLint directionalDirection = -1, directionalColour = -1;
    GLint pointPosition = -1, pointColour = -1, pointParams = -1;
    GLint texture1 = -1, texture2 = -1;
    GLint fogColour = -1, fogRange = -1;
};

class ShaderCache {
public:
    // The program for a key (ProgramBits); null when it cannot be built.
    const Program* Get(uint32_t key);
    // Deletes every program; the context must still be current.
    void Release();

private:
    std::unordered_map<uint32_t, Program> programs;
};

}  // namespace gldriver
