// The GLSL programs of the plug-in: one source compiled in variants by lighting mode,
// textures and fog, each made on first use.
#pragma once
#include <cstdint>

#include "drivers/opengl/gl_api.h"

namespace gldriver {

constexpr int MAX_LIGHTS = 8;

enum ColourMode : uint32_t {
    COLOUR_VERTEX = 0,    // immediate primitives: the vertex colour and alpha
    COLOUR_UNLIT = 1,     // shade mode 0: material + vertex colour
    COLOUR_LIT = 2,       // material x (ambient + lights) + vertex colour
};

enum ProgramBits : uint32_t {
    PROGRAM_MODE_MASK = 3,
    PROGRAM_TEXTURE1 = 4,
    PROGRAM_TEXTURE2 = 8,
    PROGRAM_CHROME = 16,  // the second texture counts twice
    PROGRAM_FOG = 32,
    PROGRAM_KEYS = 64,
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
    GLint material = -1, ambient = -1, lightCount = -1;
    GLint lightPosition = -1, lightDirection = -1, lightColour = -1, lightParams = -1;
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
    Program programs[PROGRAM_KEYS];
};

}  // namespace gldriver
