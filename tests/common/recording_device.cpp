/*
 * Stands in for a render device: nothing is drawn, but calls are written as text to a log in the
 * order they arrive, and the state they set is kept. Drawing calls also store what they were
 * given, such as meshes and rectangles, along with the material current at that moment for
 * rectangles. ProjectPoint computes screen positions from the stored matrices, projection and
 * viewport, so those must be set before a projection means anything. The texture manager logs its
 * calls too and returns results preset in its fields.
 */
#include "common/recording_device.h"

#include <cstdarg>
#include <cmath>
#include <cstdio>

#include "engine/mesh.h"
#include "engine/screen_rect.h"

namespace {
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // vsnprintf cuts an entry at 255 characters rather than overrunning the buffer.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}
}  // namespace

void RecordingTextureManager::ReleaseAll() { log->push_back("ReleaseAll"); }
int32_t RecordingTextureManager::PreferredFormat(Texture*) {
    log->push_back("PreferredFormat");
    return preferredFormat;
}
int32_t RecordingTextureManager::Create(Texture*) {
    log->push_back("CreateTexture");
    return createResult;
}
void RecordingTextureManager::Release(Texture*) { log->push_back("ReleaseTexture"); }
int32_t RecordingTextureManager::Load(Texture*) {
    log->push_back("LoadTexture");
    return loadResult;
}

RecordingDevice::RecordingDevice() { textureManager = &textures; }

int32_t RecordingDevice::Open(int32_t w, int32_t h) {
    log.push_back(Format("Open %d %d", w, h));
    width = w;
    height = h;
    open = true;
    viewport = DeviceRect{0, 0, w, h};
    return 1;
}
void RecordingDevice::Close() {
    log.push_back("Close");
    open = false;
}
Image* RecordingDevice::GrabScreen(int32_t bpp) {
    log.push_back(Format("GrabScreen %d", bpp));
    return nullptr;
}
void RecordingDevice::ReleaseScreen(Image*) { log.push_back("ReleaseScreen"); }
void RecordingDevice::SetClearColour(const Vector3* c) {
    // Three significant digits keep entries short: 0.33333 is logged as 0.333.
    log.push_back(c ? Format("SetClearColour %.3g %.3g %.3g", c->x, c->y, c->z) : "SetClearColour null");
}
void RecordingDevice::Clear(int32_t mask) { log.push_back(Format("Clear %d", mask)); }
void RecordingDevice::Frame(int32_t phase) {
    log.push_back(Format("Frame %d", phase));
    // Rectangles are gathered per frame, and they stay readable after the frame's end until the
    // next FRAME_BEGIN.
    if (phase == FRAME_BEGIN) recordedRects.clear();
}
void RecordingDevice::SetState(uint32_t state, int32_t on) {
    log.push_back(Format("SetState %u %d", state, on));
    // state is a bit mask, so one call may switch several bits and leaves the others as they were.
    if (on)
        stateBits |= state;
    else
        stateBits &= ~state;
}
void RecordingDevice::SetFog(const FogSettings* f) {
    log.push_back("SetFog");
    // Only the pointer is kept, so the settings must outlive any later look at fog.
    fog = f;
}
void RecordingDevice::SetMaterial(Material* m) {
    log.push_back("SetMaterial");
    material = m;
}
void RecordingDevice::SetViewport(const DeviceRect* r) {
    // A null rectangle leaves neither a log entry nor a change.
    if (!r) return;
    log.push_back(Format("SetViewport %d %d %d %d", r->x, r->y, r->width, r->height));
    viewport = *r;
}
void RecordingDevice::DrawMesh(Mesh* mesh) {
    log.push_back("DrawMesh");
    drawnMeshes.push_back(mesh);
    if (!recordMaterials) return;
    std::vector<const Material*> materials;
    // A null mesh or one without polygons still adds an empty list, so with recordMaterials on
    // from the start, drawnMaterials and drawnMeshes keep matching indices.
    for (int32_t i = 0; mesh && mesh->polygons && i < mesh->polygonCount; ++i)
        materials.push_back(mesh->polygons[i].material);
    drawnMaterials.push_back(std::move(materials));
}
void RecordingDevice::SetWorldMatrix(const Matrix4* m) {
    log.push_back("SetWorldMatrix");
    if (m) worldMatrix = *m;
}
void RecordingDevice::SetViewMatrix(const Matrix4* m) {
    log.push_back("SetViewMatrix");
    if (m) viewMatrix = *m;
}
void RecordingDevice::SetPerspective(float fov, float a, float n, float f) {
    log.push_back(Format("SetPerspective %g %g %g %g", fov, a, n, f));
    // Chooses the branch ProjectPoint takes; the last of SetPerspective and SetOrtho wins, and
    // both overwrite the near and far planes.
    perspective = true;
    fieldOfView = fov;
    aspect = a;
    nearPlane = n;
    farPlane = f;
}
void RecordingDevice::SetOrtho(float l, float b3, float r, float b4, float n, float f) {
    log.push_back(Format("SetOrtho %g %g %g %g %g %g", l, b3, r, b4, n, f));
    perspective = false;
    orthoLeft = l;
    orthoBound3 = b3;
    orthoRight = r;
    orthoBound4 = b4;
    nearPlane = n;
    farPlane = f;
}

// The conventions written in render_device.h, in software.
Vector3 RecordingDevice::ProjectPoint(const Vector3& in) const {
    // The world matrix is applied first, then the one derived from viewMatrix; c is the point as
    // the projection sees it.
    Vector3 c = in.Transformed(worldMatrix).Transformed(RelativeMatrix(IdentityMatrix(), viewMatrix));
    float nx, ny;
    if (perspective) {
        float z = c.z;
        // Keeps the divisor away from zero without changing its sign; the z returned below is
        // still the unclamped one.
        if (std::fabs(z) < 1e-6f) z = std::copysign(1e-6f, z);
        float shape = viewport.width > 0 ? float(viewport.height) / float(viewport.width) : 1.0f;
        // fieldOfView acts as a plain scale, not an angle. With scale and aspect 1 in a 640 by 480
        // viewport, shape is 0.75, so c = (2, 2, 4) gives nx 0.375 and ny 0.5.
        nx = (aspect != 0 ? fieldOfView / aspect : fieldOfView) * shape * c.x / z;
        ny = fieldOfView * c.y / z;
    } else {
        // The left bound maps to -1 and the right to 1; below, orthoBound4 maps to -1 and
        // orthoBound3 to 1. Equal bounds give 0, the middle, instead of a division by zero.
        nx = orthoRight != orthoLeft ? 2 * (c.x - orthoLeft) / (orthoRight - orthoLeft) - 1 : 0;
        ny = orthoBound3 != orthoBound4 ? 2 * (c.y - orthoBound4) / (orthoBound3 - orthoBound4) - 1 : 0;
    }
    // Screen y grows downwards, hence 1 - ny. At viewport origin 0, 0 the example above lands at x
    // = 1.375 * 320 = 440 and y = 0.5 * 240 = 120.
    return {float(viewport.x) + (1 + nx) * float(viewport.width) / 2,
            float(viewport.y) + (1 - ny) * float(viewport.height) / 2, c.z};
}

void RecordingDevice::Project(Vector3* out, const Vector3* in) {
    log.push_back("Project");
    if (out && in) *out = ProjectPoint(*in);
}
void RecordingDevice::ClearLights() {
    log.push_back("ClearLights");
    lights.clear();
}
void RecordingDevice::AddLight(LightNode* light) {
    log.push_back("AddLight");
    lights.push_back(light);
}
void RecordingDevice::DrawLines(::Vertex*, int32_t count) { log.push_back(Format("DrawLines %d", count)); }
void RecordingDevice::DrawPolygon(::Vertex*, int32_t count) { log.push_back(Format("DrawPolygon %d", count)); }
void RecordingDevice::Begin(int32_t primitive) { log.push_back(Format("Begin %d", primitive)); }
void RecordingDevice::Vertex(const ::Vertex* v) { log.push_back(v ? "Vertex" : "Vertex end"); }
void RecordingDevice::DrawRect(ScreenRect* rect) {
    log.push_back("DrawRect");
    if (rect)
        recordedRects.push_back({rect->corner0.position.x, rect->corner0.position.y, rect->corner1.position.x,
                                 rect->corner1.position.y, material});
}

std::vector<std::string> RecordingDevice::Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    // A plain prefix match in call order: "Clear" finds "ClearLights" as well as "Clear 1", while
    // "Clear " with the space finds only the latter. An empty prefix returns the whole log.
    for (const std::string& entry : log)
        if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
    return out;
}
