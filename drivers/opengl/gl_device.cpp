/*
 * Opens and closes the GL context on the application window, and keeps the state that drawing
 * reads later. The setters copy their input into members and make no GL calls; a draw gathers
 * those members into a DrawSetup. Changes to matrices, projection or viewport only mark the
 * combined matrices dirty, and ViewMatrix3D rebuilds them when next asked. Clear and the flush and
 * end phases of Frame draw the queued transparent polygons first. Until Open succeeds, these calls
 * do nothing.
 */
#include "drivers/opengl/gl_device.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/light_node.h"
#include "engine/material.h"
#include "engine/matrix4.h"
#include "engine/scene_node.h"
#include "platform/sdl_window.h"
#include "platform/window.h"
#include "support/app_window.h"

namespace gldriver {

namespace {

constexpr int32_t MAX_FRAME_SIDE = 8192;

// The game's application window, through the platform layer that the game and this
// plug-in share; the support library linked in here has state of its own, so asking it
// would build a second set of class names. It is asked only when no window was made yet.
platform::Window ApplicationWindow() {
    platform::Window window = platform::GetApplicationWindow();
    return window ? window : GetAppWindow();
}

Mat4 FromMatrix(const Matrix4& m) {
    Mat4 r;
    std::memcpy(r.m, m.m, sizeof r.m);
    return r;
}

bool Finite(float v) { return std::isfinite(v); }

bool HasExtension(const char* name) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, name);
}

// Major and minor as one number, so "2.1 ..." gives 21 and "3.2 ..." gives 32; 0 when there is no
// version string or it does not parse.
int GlVersion() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) < 2) return 0;
    return major * 10 + minor;
}

// GL 3.0 has framebuffer objects and mapped buffer ranges; older contexts need extensions.
bool HasFramebufferObjects() {
    int version = GlVersion();
    if (version < 21) return false;
    if (version >= 30) return true;
    return HasExtension("GL_ARB_framebuffer_object") && HasExtension("GL_ARB_map_buffer_range");
}

}  // namespace

GlDevice::GlDevice() : manager(this) { textureManager = &manager; }

// Grabbed screens outlive Close and go back only here. The loop relies on ReleaseScreen taking the
// image out of `grabbed`.
GlDevice::~GlDevice() {
    Close();
    // Screens the program never gave back.
    while (!grabbed.empty()) ReleaseScreen(grabbed.back());
}

int32_t GlDevice::Open(int32_t w, int32_t h) {
    // Opening again at the same size keeps the context and all drawing state; another size tears
    // everything down, textures included, and starts afresh.
    if (open) {
        if (w == width && h == height) return 1;
        Close();
    }
    if (w <= 0 || h <= 0 || w > MAX_FRAME_SIDE || h > MAX_FRAME_SIDE) return 0;
    platform::Window appWindow = ApplicationWindow();
    SDL_Window* sdl = appWindow ? platform::GetSdlWindow(appWindow) : nullptr;
    if (!sdl || !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL)) return 0;

    int screenW = 0, screenH = 0;
    platform::GetScreenSize(&screenW, &screenH);
    // Centres the window: 800 wide on a 1920 screen starts at 560. A window larger than the screen
    // starts at 0 instead of a negative position.
    platform::SetWindowPos(appWindow, std::max(0, (screenW - w) / 2), std::max(0, (screenH - h) / 2), w, h);
    platform::ShowWindow(appWindow, true);

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GLContext ctx = SDL_GL_CreateContext(sdl);
    if (!ctx) {
        std::fprintf(stderr, "OpenGL driver: no GL context: %s\n", SDL_GetError());
        return 0;
    }
    // The version and extension strings can be read only once the context is current. The members
    // are not set yet, so a failure here deletes the local context directly; later failures go
    // through DestroyGl.
    if (SDL_GL_MakeCurrent(sdl, ctx) != 0 || !HasFramebufferObjects()) {
        std::fprintf(stderr, "OpenGL driver: needs OpenGL 2.1 with framebuffer objects and mapped buffer ranges\n");
        SDL_GL_DeleteContext(ctx);
        return 0;
    }
    window = sdl;
    context = ctx;
    // Headless drivers show nothing: frames are kept for GrabScreen but not copied out.
    const char* video = SDL_GetCurrentVideoDriver();
    windowShows = !video || (std::strcmp(video, "offscreen") != 0 && std::strcmp(video, "dummy") != 0);
    // The game has no frame limit of its own: the display's refresh paces it.
    SDL_GL_SetSwapInterval(1);

    if (!frames.Create(w, h)) {
        std::fprintf(stderr, "OpenGL driver: cannot make a %d x %d frame buffer\n", w, h);
        DestroyGl();
        return 0;
    }
    width = w;
    height = h;
    if (!stream.Create(GlVersion() >= 32 || HasExtension("GL_ARB_sync"))) {
        DestroyGl();
        return 0;
    }
    glEnableVertexAttribArray(ATTRIB_POSITION);
    glEnableVertexAttribArray(ATTRIB_NORMAL);
    glEnableVertexAttribArray(ATTRIB_COLOUR);
    glEnableVertexAttribArray(ATTRIB_UV);
    glEnableVertexAttribArray(ATTRIB_UV2);

    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glLineWidth(1.0f);
    // A new context starts with GL's defaults. Values remembered from an earlier one would make
    // Apply skip calls that this one needs.
    gl = GlStateCache{};
    // Starts at 1 because a kept mesh with `lastDrawn` 0 counts as never drawn.
    frameNumber = 1;
    const char* check = std::getenv("TAVRINEL_GL_CHECK_MESHES");
    checkKept = check && std::strcmp(check, "1") == 0;
    open = true;
    ResetDrawingState();
    return 1;
}

// Needs `width` and `height` set, as the viewport starts as the whole frame. Both state bits start
// on because Setup3D tests depth only when both are set. The clear colour is not reset.
void GlDevice::ResetDrawingState() {
    viewport = {0, 0, width, height};
    stateBits = STATE_DEPTH | STATE_BACKDROP;
    polygonsDrawn = polygonsRejected = 0;
    material = MaterialState{};
    fog = FogState{};
    world = view = viewInverse = Mat4{};
    projection = Projection{};
    matricesDirty = true;
    lightCount = 0;
    primitive = 0;
    immediate.clear();
    queue.Clear();
}

// Also cleans up after an Open that failed halfway, when `open` is still false. The context is
// made current first, since GL deletes objects of the current context only, and it goes last,
// after the objects in it.
void GlDevice::DestroyGl() {
    if (context) {
        SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context));
        textures.FreeAll();
        shaders.Release();
        for (auto& kept : keptMeshes) ForgetKept(kept.second);
        keptMeshes.clear();
        keptBytes = 0;
        // These hold texture names, which a new context may hand out again for other textures.
        warmedLitStates.clear();
        frames.Release();
        stream.Release();
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    }
    context = nullptr;
    window = nullptr;
}

void GlDevice::Close() {
    if (!open) return;
    queue.Clear();
    DestroyGl();
    open = false;
    width = height = 0;
    if (platform::Window appWindow = ApplicationWindow()) platform::ShowWindow(appWindow, false);
}

void GlDevice::SetClearColour(const Vector3* colour) {
    if (!open || !colour) return;
    clearColour[0] = colour->x;
    clearColour[1] = colour->y;
    clearColour[2] = colour->z;
}

void GlDevice::Clear(int32_t mask) {
    if (!open) return;
    // Polygons queued so far belong to the picture before the clear and are tested against the
    // depth it is about to erase.
    FlushQueue();
    GLbitfield bits = 0;
    if (mask & CLEAR_COLOUR) {
        glClearColor(clearColour[0], clearColour[1], clearColour[2], 1.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (mask & CLEAR_DEPTH) {
        // The depth buffer clears only while writes are allowed.
        glDepthMask(GL_TRUE);
        // Records the direct glDepthMask call; otherwise Apply could take writes to be off already
        // and leave them on.
        gl.depthWrite = 1;
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits) glClear(bits);
}

void GlDevice::Frame(int32_t phase) {
    if (!open) return;
    switch (phase) {
        case FRAME_BEGIN: polygonsDrawn = polygonsRejected = 0; break;
        case FRAME_FLUSH: FlushQueue(); break;
        case FRAME_END:
            FlushQueue();
            // A primitive still open at the end of the frame is dropped undrawn.
            primitive = 0;
            immediate.clear();
            frames.Present(window, windowShows);
            stream.NextFrame();
            // The count starts at 1, so the first sweep comes at the 63rd frame end, then at every
            // 64th.
            if (++frameNumber % 64 == 0) SweepKept();
            break;
        default: break;
    }
}

void GlDevice::SetState(uint32_t state, int32_t on) {
    if (!open) return;
    if (on)
        stateBits |= state;
    else
        stateBits &= ~state;
}

void GlDevice::SetFog(const FogSettings* settings) {
    if (!open || !settings) return;
    fog.enabled = settings->enabled != 0;
    fog.colour[0] = settings->r;
    fog.colour[1] = settings->g;
    fog.colour[2] = settings->b;
    // Kept as fractions; Setup3D multiplies them by the far plane, so 0.5 with a far plane of 1000
    // starts the fog at 500.
    fog.start = settings->start;
    fog.end = settings->end;
}

void GlDevice::SetMaterial(Material* m) {
    if (!open || !m) return;
    // A snapshot: later changes to the Material show only after it is set again.
    material = SnapshotMaterial(*m);
}

void GlDevice::SetViewport(const DeviceRect* rect) {
    if (!open || !rect || rect->width <= 0 || rect->height <= 0) return;
    if (rect->width > MAX_FRAME_SIDE * 2 || rect->height > MAX_FRAME_SIDE * 2) return;
    viewport = *rect;
    // The projection matrix is built from the viewport too.
    matricesDirty = true;
}

void GlDevice::SetWorldMatrix(const Matrix4* matrix) {
    if (!open || !matrix) return;
    world = FromMatrix(*matrix);
    matricesDirty = true;
}

void GlDevice::SetViewMatrix(const Matrix4* matrix) {
    if (!open || !matrix) return;
    Mat4 v = FromMatrix(*matrix), inverse;
    // A matrix without an inverse is ignored whole, so `view` and `viewInverse` stay a matching
    // pair.
    if (!InvertAffine(v, &inverse)) return;
    view = v;
    viewInverse = inverse;
    matricesDirty = true;
}

void GlDevice::SetPerspective(float fov, float aspect, float nearPlane, float farPlane) {
    if (!open) return;
    if (!Finite(fov) || !Finite(aspect) || !Finite(nearPlane) || !Finite(farPlane)) return;
    if (fov <= 0 || aspect <= 0 || farPlane <= 0 || nearPlane < 0 || nearPlane >= farPlane) return;
    projection.perspective = true;
    projection.fieldOfView = fov;
    projection.aspect = aspect;
    projection.nearPlane = nearPlane;
    projection.farPlane = farPlane;
    matricesDirty = true;
}

void GlDevice::SetOrtho(float left, float bound3, float right, float bound4, float nearPlane, float farPlane) {
    if (!open) return;
    for (float v : {left, bound3, right, bound4, nearPlane, farPlane})
        if (!Finite(v)) return;
    // Only an extent of zero is refused; reversed bounds, such as left greater than right, pass.
    if (left == right || bound3 == bound4 || nearPlane == farPlane) return;
    projection.perspective = false;
    projection.left = left;
    projection.bound3 = bound3;
    projection.right = right;
    projection.bound4 = bound4;
    projection.nearPlane = nearPlane;
    projection.farPlane = farPlane;
    matricesDirty = true;
}

const Mat4& GlDevice::ViewMatrix3D() {
    if (matricesDirty) {
        // Points are row vectors, so the left matrix applies first: mesh to world, then world to
        // camera by the inverse of the camera's placement.
        worldToCamera = Multiply(world, viewInverse);
        clip3D = Multiply(worldToCamera, ProjectionMatrix(projection, viewport));
        matricesDirty = false;
    }
    return clip3D;
}

void GlDevice::Project(Vector3* out, const Vector3* in) {
    if (!open || !out || !in) return;
    // Called for its side effect: it brings `worldToCamera` up to date.
    ViewMatrix3D();
    Vec3 c = TransformPoint({in->x, in->y, in->z}, worldToCamera);
    Vec3 s = ProjectToScreen(c, projection, viewport);
    *out = {s.x, s.y, s.z};
}

void GlDevice::ClearLights() {
    if (!open) return;
    lightCount = 0;
}

void GlDevice::AddLight(LightNode* light) {
    if (!open || !light || lightCount >= MAX_LIGHTS) return;
    if (light->lightKind != LIGHT_DIRECTIONAL && light->lightKind != LIGHT_POINT) return;
    // The slot is filled in place but counts only once `lightCount` goes up at the end, so an
    // early return leaves it for the next light. Lights beyond MAX_LIGHTS are dropped.
    LightState& s = lights[lightCount];
    const float* m = light->world.m;
    s.point = light->lightKind == LIGHT_POINT;
    s.position[0] = m[12];
    s.position[1] = m[13];
    s.position[2] = m[14];
    float dx = m[8], dy = m[9], dz = m[10];
    float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Written so that a NaN length fails too. An axis of (0, 0, 2) has length 2 and becomes (0, 0,
    // 1) below.
    if (!s.point && !(len > 0 && Finite(len))) return;  // no direction: it lights nothing
    if (len > 0) {
        dx /= len;
        dy /= len;
        dz /= len;
    }
    s.direction[0] = dx;
    s.direction[1] = dy;
    s.direction[2] = dz;
    s.colour[0] = light->colour.x;
    s.colour[1] = light->colour.y;
    s.colour[2] = light->colour.z;
    s.intensity = light->intensity;
    s.range = light->range;
    if (s.point && !(s.range > 0)) return;  // its effect ends before it starts
    ++lightCount;
}

// Makes the next Apply bind both texture units, whatever names the cache holds.
void GlDevice::ForgetTextureBindings() { gl.texturesKnown = false; }

}  // namespace gldriver
