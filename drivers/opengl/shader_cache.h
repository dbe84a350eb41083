// The GLSL programs of the plug-in: one source compiled in variants by lighting mode,
// textures and fog, each made on first use. A lit program has a fixed number of light slots
// of each kind, written out without a loop, in one of a few sizes; a draw takes the smallest
// that holds its lights and leaves the other slots black. The device makes every size of a
// lit program together (GlDevice::WarmLightSlots), so the scene's warm-up makes them all and
// no frame waits for one when a mesh comes into reach of another lamp. The keys bound the
// programs: 3 modes x 16 texture and fog variants x 2 lighting spaces, and the lit ones once
// per slot size, at most 16 + 16 + 32 x LIGHT_SLOT_CLASSES.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "drivers/opengl/gl_api.h"

namespace gldriver {

constexpr int MAX_LIGHTS = 8;
// The slot sizes of the lit programs, smallest first; the last holds MAX_LIGHTS.
constexpr int LIGHT_SLOT_SIZES[] = {1, 2, 4, MAX_LIGHTS};
constexpr uint32_t LIGHT_SLOT_CLASSES = sizeof LIGHT_SLOT_SIZES / sizeof LIGHT_SLOT_SIZES[0];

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
    // Lit programs: the index of their slot size in LIGHT_SLOT_SIZES.
    PROGRAM_LIGHT_SLOTS_SHIFT = 6,
    PROGRAM_LIGHT_SLOTS_MASK = 3 << PROGRAM_LIGHT_SLOTS_SHIFT,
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
    int lightSlots = 0;  // of each kind
    GLint directionalDirection = -1, directionalColour = -1;
    GLint pointPosition = -1, pointColour = -1, pointParams = -1;
    GLint texture1 = -1, texture2 = -1;
    GLint fogColour = -1, fogRange = -1;
};

static_assert(LIGHT_SLOT_CLASSES <= (PROGRAM_LIGHT_SLOTS_MASK >> PROGRAM_LIGHT_SLOTS_SHIFT) + 1);

// The slots of each kind of a lit program's key.
int LightSlots(uint32_t key);
// The key bits of the smallest slot size that holds `lights` of one kind.
uint32_t LightSlotsKey(int32_t lights);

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
