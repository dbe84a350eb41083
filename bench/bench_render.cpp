// A 640 x 480 scene of about 10,000 textured, lit triangles drawn through the OpenGL
// render device, against the same triangles drawn by a minimal direct OpenGL loop in the
// same run. Offscreen, on Mesa's llvmpipe with eight threads unless the caller says
// otherwise. Reports frames per second of both and the device's time per frame as a
// ratio of the direct loop's.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/light_node.h"
#include "engine/material.h"
#include "engine/matrix4.h"
#include "engine/mesh.h"
#include "engine/render_driver.h"
#include "engine/texture.h"
#include "platform/sdl_window.h"
#include "platform/window.h"
#include "support/app_window.h"
#include "support/image.h"

namespace {

constexpr int W = 640, H = 480;
constexpr int GRID = 71;  // 71 x 71 quads, two triangles each: 10,082 triangles
// FOV is a factor on y / z, not an angle: a point reaches the top edge of the picture when y / z =
// 1 / 1.2, about 0.83.
constexpr float FOV = 1.2f, NEAR = 1.0f, FAR = 200.0f;

// The polygons point at this object's vertices and material, and the material at its texture, so a
// Scene must stay where it was built and outlive every frame drawn from it.
struct Scene {
    std::unique_ptr<Mesh> mesh;
    Material material;
    std::unique_ptr<Texture> texture;
    PointLight point;
    DirectionalLight sun;
    Vector3 ambient{0.1f, 0.1f, 0.12f};

    Scene() {
        mesh = std::make_unique<Mesh>((GRID + 1) * (GRID + 1), GRID * GRID * 2);
        for (int j = 0; j <= GRID; ++j)
            for (int i = 0; i <= GRID; ++i) {
                // The sheet waves between z = 56 and z = 64, well inside the near and far planes.
                // Even at z = 56 its side edge lands at 0.9 * 45 / 56 = 0.72 of the half width, so
                // no triangle is clipped.
                float x = -45 + 90.0f * float(i) / GRID, y = 34 - 68.0f * float(j) / GRID;
                mesh->vertices[j * (GRID + 1) + i].position = {x, y, 60 + 4 * std::sin(x / 6) * std::cos(y / 7)};
            }
        int k = 0;
        for (int j = 0; j < GRID; ++j)
            for (int i = 0; i < GRID; ++i) {
                // Corners of one quad: a and b on row j, c and d below them on row j + 1. With 72
                // vertices to a row, quad (0, 0) has a = 0, b = 1, c = 72, d = 73.
                int a = j * (GRID + 1) + i, b = a + 1, c = a + GRID + 1, d = c + 1;
                const int tris[2][3] = {{a, b, d}, {a, d, c}};
                for (const auto& t : tris) {
                    Polygon& p = mesh->polygons[k++];
                    for (int n = 0; n < 3; ++n) {
                        p.corners[n] = &mesh->vertices[t[n]];
                        // Recovers column and row from the vertex index. One quad spans 1/8 of the
                        // texture, 16 of its 128 texels, which is exactly one checker square; past
                        // 1 the coordinates rely on the texture repeating.
                        int ti = t[n] % (GRID + 1), tj = t[n] / (GRID + 1);
                        p.uv[n] = {float(ti) / 8, float(tj) / 8};
                        p.uv2[n] = p.uv[n];
                    }
                    p.material = &material;
                }
            }
        mesh->ComputeNormals();
        // A two-colour checker with its mip chain, in the 16-bit format the game's
        // model textures mostly have.
        Image picture(128, 128, PIXEL_ARGB8888);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                uint8_t* p = picture.pixels + (y * 128 + x) * 4;
                // The lowest bit of the XOR flips with each 16-texel step in either direction: x =
                // 20, y = 40 gives 1 ^ 2 = 3, which is odd and so dark.
                bool dark = ((x / 16) ^ (y / 16)) & 1;
                p[0] = dark ? 60 : 230;
                p[1] = dark ? 90 : 200;
                p[2] = dark ? 140 : 180;
                p[3] = 255;
            }
        texture.reset(Texture::TextureFromImage(picture, "bench", PIXEL_RGB565, TEXTURE_FLAG_0 | TEXTURE_MIPMAPS));
        material.texture = texture.get();
        material.SetColour(1, 1, 1);
        // Row 3 of a light's world matrix is its position and row 2 its direction; DirectFrames
        // reads the same two rows back for its uniforms.
        point.world.SetRow(3, {-10, 15, 30});
        point.intensity = 1.6f;
        point.range = 90;
        point.colour = {1, 0.8f, 0.6f};
        sun.world.SetRow(2, {0.3f, 0.4f, -0.866f});
        sun.colour = {0.3f, 0.35f, 0.5f};
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// Loads the plug-in once and keeps driver and device for the life of the process, so later rounds
// do not pay for loading it again. Null when the plug-in is not valid, which DeviceFrames turns
// into a skipped benchmark.
RenderDevice* Device() {
    static RenderDriver* driver = new RenderDriver((std::string(TAVRINEL_RUN_DIR) + "/direct3d.so").c_str());
    static RenderDevice* device = driver->IsValid() ? driver->OpenDevice() : nullptr;
    return device;
}

// The library may call this several times while it settles the number of iterations, and main
// registers it once per round. Each call therefore opens the device, uploads the texture, and
// releases and closes everything at the end.
void DeviceFrames(benchmark::State& state) {
    RenderDevice* device = Device();
    Scene& scene = TheScene();
    if (!device || device->Open(W, H) != 1) {
        state.SkipWithError("the OpenGL plug-in does not open");
        return;
    }
    scene.texture->Upload(device);
    Matrix4 identity;
    Vector3 clear{0.05f, 0.05f, 0.08f};
    auto frame = [&] {
        device->Frame(FRAME_BEGIN);
        device->SetClearColour(&clear);
        device->ClearAll();
        device->SetViewMatrix(&identity);
        device->SetPerspective(FOV, 1.0f, NEAR, FAR);
        device->ambient = scene.ambient;
        device->SetWorldMatrix(&identity);
        device->ClearLights();
        device->AddLight(&scene.point);
        device->AddLight(&scene.sun);
        device->DrawMesh(scene.mesh.get());
        device->Frame(FRAME_END);
        // OpenGL may return before the drawing is done. Waiting here puts the rasterising inside
        // the frame that asked for it; the direct loop waits in the same way, so the two times
        // compare.
        glFinish();
    };
    // The programs are made on first use: not part of the measure.
    for (int i = 0; i < 3; ++i) frame();
    for (auto _ : state) frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    device->textureManager->ReleaseAll();
    device->Close();
}

// ---- The baseline: the same frame written directly against OpenGL ----------------------

const char* const DIRECT_VERTEX = R"(#version 120
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_uv;
uniform mat4 u_clip;
uniform vec3 u_ambient;
uniform vec3 u_pointPosition;
uniform vec3 u_pointColour;
uniform vec2 u_pointParams;
uniform vec3 u_sunDirection;
uniform vec3 u_sunColour;
varying vec3 v_colour;
varying vec2 v_uv;
void main() {
    gl_Position = u_clip * vec4(a_position, 1.0);
    vec3 n = normalize(a_normal);
    vec3 light = u_ambient + max(dot(u_sunDirection, n), 0.0) * u_sunColour;
    vec3 l = u_pointPosition - a_position;
    float d = length(l);
    float c = u_pointParams.x * (dot(l, n) / d) * (1.0 - d / u_pointParams.y);
    if (c > 0.0) light += c * u_pointColour;
    v_colour = clamp(light, 0.0, 1.0);
    v_uv = a_uv;
}
)";

const char* const DIRECT_FRAGMENT = R"(#version 120
uniform sampler2D u_texture;
varying vec3 v_colour;
varying vec2 v_uv;
void main() { gl_FragColor = vec4(v_colour, 1.0) * texture2D(u_texture, v_uv); }
)";

// The compile status is not read here: a shader that failed to compile makes the program's link
// fail, and DirectFrames checks that.
GLuint CompileShader(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

// Takes geometry, texture, lights and ambient colour from the same Scene as DeviceFrames, but
// turns them into GL objects and uniforms once, before the timed loop. What remains per frame is a
// clear, one draw call, a swap and a wait. A change to the scene's lighting model or formats has
// to be matched here, or the ratio stops comparing like with like.
void DirectFrames(benchmark::State& state) {
    Scene& scene = TheScene();
    platform::Window appWindow = GetAppWindow();
    SDL_Window* window = appWindow ? platform::GetSdlWindow(appWindow) : nullptr;
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        state.SkipWithError("no GL context");
        return;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(1);

    // The same 640 x 480 target the device draws into.
    GLuint fbo, colour, depth;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    GLuint program = glCreateProgram();
    GLuint vs = CompileShader(GL_VERTEX_SHADER, DIRECT_VERTEX), fs = CompileShader(GL_FRAGMENT_SHADER, DIRECT_FRAGMENT);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect at link time, so they must be bound before glLinkProgram;
    // the numbers match the glVertexAttribPointer calls below.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_normal");
    glBindAttribLocation(program, 2, "a_uv");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        state.SkipWithError("the baseline's shaders do not link");
        return;
    }

    // The triangles once, into a static buffer.
    std::vector<float> data;
    const Mesh& mesh = *scene.mesh;
    // Shared corners are written out again for each triangle, because uv belongs to the polygon
    // corner and not to the vertex. That makes 10,082 * 3 = 30,246 vertices of eight floats, drawn
    // without an index buffer.
    for (int i = 0; i < mesh.polygonCount; ++i) {
        const Polygon& p = mesh.polygons[i];
        for (int n = 0; n < 3; ++n) {
            const MeshVertex& v = *p.corners[n];
            data.insert(data.end(), {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z,
                                     p.uv[n].u, p.uv[n].v});
        }
    }
    GLuint buffer;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // A vertex takes 8 floats, 32 bytes: position at byte 0, normal at 12, uv at 24. The order
    // must match the insert above.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));

    const Texture& t = *scene.texture;
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Read as a square texture in 16-bit 5-6-5 with its mip levels stored one straight after the
    // other, largest first, so this depends on the format and flags given to TextureFromImage in
    // Scene.
    const uint8_t* pixels = t.pixels;
    int levels = 0;
    // From a side of 128 this uploads 128, 64, 32, 16, 8, 4, 2 and 1, leaving levels at 8. The
    // first step moves the pointer on by 128 * 128 * 2 = 32,768 bytes.
    for (int side = t.width; side >= 1; side /= 2, ++levels) {
        glTexImage2D(GL_TEXTURE_2D, levels, GL_RGB8, side, side, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels);
        pixels += side * side * 2;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The highest level is an index, so 7 for the eight levels uploaded.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);

    // Camera at the origin looking along +z: the clip matrix is the projection alone.
    float n = NEAR, f = FAR;
    // The same terms as ProjectionMatrix gives for aspect 1, stored for row vectors. GL reads the
    // array by columns, so u_clip * v in the shader gives the same result without a transpose.
    // With n = 1 and f = 200, z = 1 gives depth -1 and z = 200 gives 1.
    const float clip[16] = {FOV * H / W,          0, 0, 0, 0, FOV, 0, 0, 0, 0, (f + n) / (f - n), 1, 0, 0,
                            -2 * f * n / (f - n), 0};
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "u_clip"), 1, GL_FALSE, clip);
    glUniform3f(glGetUniformLocation(program, "u_ambient"), scene.ambient.x, scene.ambient.y, scene.ambient.z);
    Vector3 pp = scene.point.world.Row(3), sd = scene.sun.world.Row(2);
    // The shader takes u_sunDirection as a unit vector and does not normalise it, so the length is
    // divided out here.
    float sl = std::sqrt(sd.x * sd.x + sd.y * sd.y + sd.z * sd.z);
    glUniform3f(glGetUniformLocation(program, "u_pointPosition"), pp.x, pp.y, pp.z);
    glUniform3f(glGetUniformLocation(program, "u_pointColour"), scene.point.colour.x, scene.point.colour.y,
                scene.point.colour.z);
    // Intensity and range travel as one vec2. The shader fades the light linearly to nothing at
    // the range: at 45 of 90 units, facing the light, the factor is 1.6 * 0.5 = 0.8.
    glUniform2f(glGetUniformLocation(program, "u_pointParams"), scene.point.intensity, scene.point.range);
    glUniform3f(glGetUniformLocation(program, "u_sunDirection"), sd.x / sl, sd.y / sl, sd.z / sl);
    glUniform3f(glGetUniformLocation(program, "u_sunColour"), scene.sun.colour.x, scene.sun.colour.y,
                scene.sun.colour.z);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glViewport(0, 0, W, H);
    // Eight floats make one vertex, so this is the vertex count that glDrawArrays expects, not the
    // triangle count.
    const GLsizei count = GLsizei(data.size() / 8);

    auto frame = [&] {
        glClearColor(0.05f, 0.05f, 0.08f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, count);
        SDL_GL_SwapWindow(window);
        glFinish();
    };
    // Three frames outside the measure, as in DeviceFrames, so work the GL driver puts off until
    // the first draw is not timed.
    for (int i = 0; i < 3; ++i) frame();
    for (auto _ : state) frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);

    // The GL objects are deleted while their context is still current; only then is it released
    // and destroyed.
    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
}

// Keeps the time per frame of every round of each benchmark, in the order they ran, for the
// closing ratio.
class RoundReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregate rows are left out, and so are runs without iterations, which would divide by
        // zero. The accumulated time is in seconds, so the quotient is seconds per frame whatever
        // unit the console shows.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.run_name.function_name].push_back(run.real_accumulated_time / double(run.iterations));
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> seconds;
};

// Takes a copy, so sorting leaves the caller's rounds in the order they ran. The list must not be
// empty, since n / 2 - 1 would wrap round. An even count averages the middle two: 1, 2, 3, 10
// gives 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

// Rounds of each in turn, so that both of a pair see the same load on the machine; the
// ratio is the median of the pairs' ratios (the best round of each side, taken apart, can
// come from different moments of the machine's load). Short rounds, many pairs: on a shared
// machine the same loop's CPU time per frame moved from 1.5 to 2.6 ms between rounds of half a
// second; six runs of nine such pairs gave 0.96-1.04x for one build, nine runs of 25 pairs of
// 0.2 s 0.99-1.055x, six of them within 1.035-1.055x.
constexpr int ROUNDS = 25;
// The minimum for one side of a pair: 25 rounds of two benchmarks measure for at least about 10
// seconds in all.
constexpr double ROUND_SECONDS = 0.2;

int main(int argc, char** argv) {
    // The last argument 0 keeps a value the caller has already set. Both variables must be in
    // place before SDL and the GL driver start up and read them.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LP_NUM_THREADS", "8", 0);
    for (int round = 0; round < ROUNDS; ++round) {
        // Benchmarks run in the order they are registered, so registering the pair inside the loop
        // is what interleaves the two sides. Wall time is used because llvmpipe rasterises on
        // worker threads, whose work the main thread's CPU time would miss.
        benchmark::RegisterBenchmark("DeviceFrames", DeviceFrames)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(ROUND_SECONDS)
            ->UseRealTime();
        benchmark::RegisterBenchmark("DirectFrames", DirectFrames)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(ROUND_SECONDS)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    RoundReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::vector<double>& device = reporter.seconds["DeviceFrames"];
    const std::vector<double>& direct = reporter.seconds["DirectFrames"];
    std::vector<double> ratios;
    // Entry i of both lists comes from the same round, which is what makes the quotient a fair
    // pair. For example, 2.1 ms on the device against 2.0 ms direct gives 1.05.
    for (size_t i = 0; i < device.size() && i < direct.size(); ++i)
        if (direct[i] > 0) ratios.push_back(device[i] / direct[i]);
    if (!ratios.empty()) {
        // A ratio exists only if both lists have entries, so the check above also covers the two
        // Median calls on them.
        std::printf(
            "device %.1f fps, direct OpenGL %.1f fps (medians of %zu rounds): the device takes %.3fx the direct "
            "time per frame, the median of the paired rounds (goal: at most 1.10x)\n",
            1 / Median(device), 1 / Median(direct), ratios.size(), Median(ratios));
    }
    benchmark::Shutdown();
    return 0;
}
