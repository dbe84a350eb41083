#include "common/recording_device.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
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
    return 1;
}
void RecordingTextureManager::Release(Texture*) { log->push_back("ReleaseTexture"); }
int32_t RecordingTextureManager::Load(Texture*) {
    log->push_back("LoadTexture");
    return 1;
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
    log.push_back(c ? Format("SetClearColour %.3g %.3g %.3g", c->x, c->y, c->z) : "SetClearColour null");
}
void RecordingDevice::Clear(int32_t mask) { log.push_back(Format("Clear %d", mask)); }
void RecordingDevice::Frame(int32_t phase) { log.push_back(Format("Frame %d", phase)); }
void RecordingDevice::SetState(uint32_t state, int32_t on) {
    log.push_back(Format("SetState %u %d", state, on));
    if (on)
        stateBits |= state;
    else
        stateBits &= ~state;
}
void RecordingDevice::SetFog(const FogSettings*) { log.push_back("SetFog"); }
void RecordingDevice::SetMaterial(Material*) { log.push_back("SetMaterial"); }
void RecordingDevice::SetViewport(const DeviceRect* r) {
    if (!r) return;
    log.push_back(Format("SetViewport %d %d %d %d", r->x, r->y, r->width, r->height));
    viewport = *r;
}
void RecordingDevice::DrawMesh(Mesh*) { log.push_back("DrawMesh"); }
void RecordingDevice::SetWorldMatrix(const Matrix4*) { log.push_back("SetWorldMatrix"); }
void RecordingDevice::SetViewMatrix(const Matrix4*) { log.push_back("SetViewMatrix"); }
void RecordingDevice::SetPerspective(float fov, float aspect, float n, float f) {
    log.push_back(Format("SetPerspective %g %g %g %g", fov, aspect, n, f));
}
void RecordingDevice::SetOrtho(float l, float b3, float r, float b4, float n, float f) {
    log.push_back(Format("SetOrtho %g %g %g %g %g %g", l, b3, r, b4, n, f));
}
void RecordingDevice::Project(Vector3* out, const Vector3* in) {
    log.push_back("Project");
    if (out && in) *out = *in;
}
void RecordingDevice::ClearLights() { log.push_back("ClearLights"); }
void RecordingDevice::AddLight(LightNode*) { log.push_back("AddLight"); }
void RecordingDevice::DrawLines(::Vertex*, int32_t count) { log.push_back(Format("DrawLines %d", count)); }
void RecordingDevice::DrawPolygon(::Vertex*, int32_t count) { log.push_back(Format("DrawPolygon %d", count)); }
void RecordingDevice::Begin(int32_t primitive) { log.push_back(Format("Begin %d", primitive)); }
void RecordingDevice::Vertex(const ::Vertex* v) { log.push_back(v ? "Vertex" : "Vertex end"); }
void RecordingDevice::DrawRect(ScreenRect*) { log.push_back("DrawRect"); }

std::vector<std::string> RecordingDevice::Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& entry : log)
        if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
    return out;
}
