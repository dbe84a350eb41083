// A render device that draws nothing and writes down every operation it receives, for
// tests that run without a display.
#pragma once
#include <string>
#include <vector>

#include "engine/matrix4.h"
#include "engine/render_device.h"
#include "support/pixel_format.h"

class RecordingTextureManager : public TextureManager {
public:
    explicit RecordingTextureManager(std::vector<std::string>* log) : log(log) {}
    void ReleaseAll() override;
    int32_t PreferredFormat(Texture* texture) override;
    int32_t Create(Texture* texture) override;
    void Release(Texture* texture) override;
    int32_t Load(Texture* texture) override;

    int32_t preferredFormat = PIXEL_ARGB8888;
    int32_t createResult = 1;  // 0 makes Create fail
    int32_t loadResult = 1;
    std::vector<std::string>* log;
};

class RecordingDevice : public RenderDevice {
public:
    RecordingDevice();
    int32_t Open(int32_t width, int32_t height) override;
    void Close() override;
    Image* GrabScreen(int32_t bytesPerPixel) override;
    void ReleaseScreen(Image* image) override;
    void SetClearColour(const Vector3* colour) override;
    void Clear(int32_t mask) override;
    void Frame(int32_t phase) override;
    void SetState(uint32_t state, int32_t on) override;
    void SetFog(const FogSettings* fog) override;
    void SetMaterial(Material* material) override;
    void SetViewport(const DeviceRect* rect) override;
    void DrawMesh(Mesh* mesh) override;
    void SetWorldMatrix(const Matrix4* matrix) override;
    void SetViewMatrix(const Matrix4* matrix) override;
    void SetPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane) override;
    void SetOrtho(float left, float bound3, float right, float bound4, float nearPlane, float farPlane) override;
    void Project(Vector3* out, const Vector3* in) override;
    void ClearLights() override;
    void AddLight(LightNode* light) override;
    void DrawLines(::Vertex* vertices, int32_t count) override;
    void DrawPolygon(::Vertex* vertices, int32_t count) override;
    void Begin(int32_t primitive) override;
    void Vertex(const ::Vertex* vertex) override;
    void DrawRect(ScreenRect* rect) override;

    // Entries of the log that begin with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const;
    // The projection of Project without logging, for tests that check their expectations.
    Vector3 ProjectPoint(const Vector3& in) const;

    std::vector<std::string> log;
    // What the last calls set, and what was drawn.
    Matrix4 worldMatrix;
    Matrix4 viewMatrix;
    bool perspective = true;
    float fieldOfView = 1.5707964f, aspect = 1.0f, nearPlane = 1.0f, farPlane = 1200.0f;
    float orthoLeft = -100, orthoBound3 = 100, orthoRight = 100, orthoBound4 = -100;
    std::vector<LightNode*> lights;  // since the last ClearLights
    std::vector<Mesh*> drawnMeshes;  // every DrawMesh, in order
    // While recordMaterials is set: the materials of each drawn mesh's polygons, in order,
    // taken as it was drawn (off by default: a whole match would keep every polygon's).
    bool recordMaterials = false;
    std::vector<std::vector<const Material*>> drawnMaterials;
    // Every DrawRect of the frame begun last: its corners (top-left, bottom-right) and the
    // material set for it, in order.
    struct RecordedRect {
        float left, top, right, bottom;
        const Material* material;
    };
    std::vector<RecordedRect> recordedRects;
    Material* material = nullptr;      // the last SetMaterial
    const FogSettings* fog = nullptr;  // the last SetFog
    RecordingTextureManager textures{&log};
    int32_t width = 0, height = 0;
    bool open = false;
};
