/*
 * Turns a key into a linked GL program: the key's bits become #define lines placed before two
 * shared GLSL sources, and the result stays in a map under that key. LightSlotsKey puts a light
 * count into the key and LightSlots reads the slot size back, both for the shader text and for the
 * finished Program. Failures are remembered too, so a key that cannot be built costs one attempt.
 * Building and releasing both need the GL context to be current.
 */
#include "drivers/opengl/shader_cache.h"

#include <cstdio>
#include <string>

namespace gldriver {

namespace {

// A point light with intensity 2, a cosine of 0.5 and a distance of 25 in a range of 100 adds 2 x
// 0.5 x 0.75 = 0.75 of its colour. Past the range the last factor turns negative and max() cuts it
// to zero. The 1e-20 floor keeps the division defined for a vertex lying exactly on the light.
const char* const VERTEX_SOURCE = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec4 a_colour;
attribute vec2 a_uv;
attribute vec2 a_uv2;
uniform mat4 u_clip;
uniform vec4 u_depthRow;
varying vec4 v_colour;
varying vec2 v_uv;
varying vec2 v_uv2;
varying float v_depth;
#if MODE != 0
uniform vec4 u_material;
#endif
#if MODE == 2
#if WORLD_LIGHTING
uniform mat4 u_world;
uniform mat3 u_normalMatrix;
#endif
uniform vec3 u_ambient;
uniform vec3 u_directionalDirection[LIGHT_SLOTS];
uniform vec3 u_directionalColour[LIGHT_SLOTS];
uniform vec3 u_pointPosition[LIGHT_SLOTS];
uniform vec3 u_pointColour[LIGHT_SLOTS];
uniform vec2 u_pointParams[LIGHT_SLOTS];
// One slot of each kind; a slot the draw does not use has a black light, which adds zero.
#define DIRECTIONAL(i) light += max(dot(u_directionalDirection[i], n), 0.0) * u_directionalColour[i];
// intensity x cos(angle) x (1 - distance / range), for faces turned to the light
#define POINT(i) { vec3 l = u_pointPosition[i] - wp; float d = max(length(l), 1e-20); float k = max(dot(l, n) / d, 0.0); float c = u_pointParams[i].x * k * (1.0 - d / u_pointParams[i].y); light += max(c, 0.0) * u_pointColour[i]; }
#endif
void main() {
    vec4 p = vec4(a_position, 1.0);
    gl_Position = u_clip * p;
    v_depth = dot(p, u_depthRow);
    v_uv = a_uv;
    v_uv2 = a_uv2;
#if MODE == 0
    v_colour = a_colour;
#elif MODE == 1
    v_colour = clamp(u_material + a_colour, 0.0, 1.0);
#else
    vec3 light = u_ambient;
#if WORLD_LIGHTING
    vec3 n = u_normalMatrix * a_normal;
#else
    vec3 n = a_normal;
#endif
    float len = length(n);
    // A zero normal (a vertex of no polygon) takes the ambient light only.
    n = len > 0.0 ? n / len : vec3(0.0);
    DIRECTIONAL_SLOTS
#if WORLD_LIGHTING
    vec3 wp = (u_world * p).xyz;
#else
    vec3 wp = a_position;
#endif
    POINT_SLOTS
    v_colour = clamp(vec4(u_material.rgb * light, u_material.a) + a_colour, 0.0, 1.0);
#endif
}
)";

// Fog runs from the x of u_fogRange to its y: with 10 and 50, a depth of 20 gives f = 30 / 40, so
// three quarters of the fragment's own colour remain. The floor on span avoids dividing by zero
// when both ends are equal. The second texture and the fog change rgb only; alpha passes through.
const char* const FRAGMENT_SOURCE = R"(
varying vec4 v_colour;
varying vec2 v_uv;
varying vec2 v_uv2;
varying float v_depth;
#if TEXTURE1
uniform sampler2D u_texture1;
#endif
#if TEXTURE2
uniform sampler2D u_texture2;
#endif
#if FOG
uniform vec3 u_fogColour;
uniform vec2 u_fogRange;
#endif
void main() {
    vec4 c = v_colour;
#if TEXTURE1
    c *= texture2D(u_texture1, v_uv);
#endif
#if TEXTURE2
    vec3 e = texture2D(u_texture2, v_uv2).rgb;
#if CHROME
    e *= 2.0;
#endif
    c.rgb = min(c.rgb * e, 1.0);
#endif
#if FOG
    float span = max(u_fogRange.y - u_fogRange.x, 1e-6);
    float f = clamp((u_fogRange.y - v_depth) / span, 0.0, 1.0);
    c.rgb = mix(u_fogColour, c.rgb, f);
#endif
    gl_FragColor = c;
}
)";

// Key 70 (lit, first texture, slot index 1) gives MODE 2, TEXTURE1 1 and LIGHT_SLOTS 2. This text
// has to come first in the shader, because GLSL wants #version ahead of everything but comments
// and white space.
std::string Header(uint32_t key) {
    char text[400];
    const int slots = LightSlots(key);
    std::snprintf(text, sizeof text,
                  "#version 120\n#define MODE %u\n#define TEXTURE1 %d\n#define TEXTURE2 %d\n"
                  "#define CHROME %d\n#define FOG %d\n#define LIGHT_SLOTS %d\n#define WORLD_LIGHTING %d\n",
                  key & PROGRAM_MODE_MASK, (key & PROGRAM_TEXTURE1) ? 1 : 0, (key & PROGRAM_TEXTURE2) ? 1 : 0,
                  (key & PROGRAM_CHROME) ? 1 : 0, (key & PROGRAM_FOG) ? 1 : 0, slots,
                  (key & PROGRAM_WORLD_LIGHTING) ? 1 : 0);
    // The slots written out one by one: the software renderer runs a loop whose length is
    // a uniform several times slower than the same lights unrolled.
    std::string header = text;
    // With two slots the first pass writes "#define DIRECTIONAL_SLOTS DIRECTIONAL(0)
    // DIRECTIONAL(1)", which the vertex source expands in its lit branch.
    for (const char* kind : {"DIRECTIONAL", "POINT"}) {
        header += std::string("#define ") + kind + "_SLOTS";
        for (int i = 0; i < slots; ++i) {
            std::snprintf(text, sizeof text, " %s(%d)", kind, i);
            header += text;
        }
        header += "\n";
    }
    return header;
}

GLuint Compile(GLenum type, const std::string& header, const char* body) {
    GLuint shader = glCreateShader(type);
    if (!shader) return 0;
    // GL joins the two strings itself; the null length array means that both end in a NUL.
    const char* parts[2] = {header.c_str(), body};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "OpenGL driver: shader does not compile: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// The mask leaves an index of 0 to 3, which matches the four sizes in the table.
int LightSlots(uint32_t key) { return LIGHT_SLOT_SIZES[(key & PROGRAM_LIGHT_SLOTS_MASK) >> PROGRAM_LIGHT_SLOTS_SHIFT]; }

// Three lights pass over sizes 1 and 2 and stop at 4, index 2, so the result is 2 << 6 = 128. No
// lights still give one slot, and a count above MAX_LIGHTS gets the largest size, which has no
// room for the excess.
uint32_t LightSlotsKey(int32_t lights) {
    uint32_t size = 0;
    while (size + 1 < LIGHT_SLOT_CLASSES && LIGHT_SLOT_SIZES[size] < lights) ++size;
    return size << PROGRAM_LIGHT_SLOTS_SHIFT;
}

const Program* ShaderCache::Get(uint32_t key) {
    // Inserts an empty entry for a new key. Map nodes do not move when the table grows, so
    // pointers returned earlier stay valid until Release.
    Program& p = programs[key];
    if (p.id) return &p;
    if (p.failed) return nullptr;
    std::string header = Header(key);
    GLuint vs = Compile(GL_VERTEX_SHADER, header, VERTEX_SOURCE);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, header, FRAGMENT_SOURCE);
    GLuint id = (vs && fs) ? glCreateProgram() : 0;
    if (id) {
        glAttachShader(id, vs);
        glAttachShader(id, fs);
        // Attribute locations take effect at the next link, so these calls must stay ahead of
        // glLinkProgram.
        glBindAttribLocation(id, ATTRIB_POSITION, "a_position");
        glBindAttribLocation(id, ATTRIB_NORMAL, "a_normal");
        glBindAttribLocation(id, ATTRIB_COLOUR, "a_colour");
        glBindAttribLocation(id, ATTRIB_UV, "a_uv");
        glBindAttribLocation(id, ATTRIB_UV2, "a_uv2");
        glLinkProgram(id);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024];
            glGetProgramInfoLog(id, sizeof log, nullptr, log);
            std::fprintf(stderr, "OpenGL driver: program does not link: %s\n", log);
            glDeleteProgram(id);
            id = 0;
        }
    }
    // A shader attached to a linked program is only marked here and goes away with the program;
    // otherwise it is freed at once.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (!id) {
        p.failed = true;
        return nullptr;
    }
    p.id = id;
    // Uniforms that this variant lacks get location -1, which the glUniform calls silently ignore.
    p.clip = glGetUniformLocation(id, "u_clip");
    p.world = glGetUniformLocation(id, "u_world");
    p.normalMatrix = glGetUniformLocation(id, "u_normalMatrix");
    p.depthRow = glGetUniformLocation(id, "u_depthRow");
    p.material = glGetUniformLocation(id, "u_material");
    p.ambient = glGetUniformLocation(id, "u_ambient");
    // An unlit key decodes to one slot as well, so the mode is checked to report zero for it.
    p.lightSlots = (key & PROGRAM_MODE_MASK) == COLOUR_LIT ? LightSlots(key) : 0;
    p.directionalDirection = glGetUniformLocation(id, "u_directionalDirection");
    p.directionalColour = glGetUniformLocation(id, "u_directionalColour");
    p.pointPosition = glGetUniformLocation(id, "u_pointPosition");
    p.pointColour = glGetUniformLocation(id, "u_pointColour");
    p.pointParams = glGetUniformLocation(id, "u_pointParams");
    p.texture1 = glGetUniformLocation(id, "u_texture1");
    p.texture2 = glGetUniformLocation(id, "u_texture2");
    p.fogColour = glGetUniformLocation(id, "u_fogColour");
    p.fogRange = glGetUniformLocation(id, "u_fogRange");
    // Sampler units are stored in the program, so setting them once is enough, but the program
    // must be in use for that. No program is in use after a build, so the caller has to bind one
    // after Get.
    glUseProgram(id);
    if (p.texture1 >= 0) glUniform1i(p.texture1, 0);
    if (p.texture2 >= 0) glUniform1i(p.texture2, 1);
    glUseProgram(0);
    return &p;
}

void ShaderCache::Release() {
    for (auto& [key, p] : programs)
        if (p.id) glDeleteProgram(p.id);
    // Also forgets failed keys, which will be tried again, and ends the life of every pointer Get
    // returned.
    programs.clear();
}

}  // namespace gldriver
