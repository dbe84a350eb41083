// Chrome 3D buttons. All icons hang in one shared scene with one camera and one light; an
// icon is placed every frame on the ray from that camera through its current screen point,
// so the letters' 2D flight drives a 3D object. The point is also its hit rectangle.
#pragma once
#include <cstdint>

#include "engine/camera_node.h"
#include "engine/light_node.h"
#include "engine/scene_node.h"

class MeshObject;
class ObjectSet3DS;
class RenderDevice;
class Texture;
struct DeviceRect;

extern Scene icon_scene;
extern CameraNode icon_camera;
extern LightNode icon_light;
extern Vector3 icon_ray_origin;
extern Vector3 icon_ray_direction;

struct HitRect {
    float left = -1, top = -1, right = -1, bottom = -1;
};

class Icon3D {
public:
    Icon3D(const char* modelFile, const char* textureFolder, Texture* environment);
    // Frees a model that Release did not take.
    ~Icon3D();
    Icon3D(const Icon3D&) = delete;
    Icon3D& operator=(const Icon3D&) = delete;

    void StartFlight(int32_t delay, const Vector3& from, const Vector3& to);
    // A turn about the vertical axis with a small wobbling tilt.
    void SetSpin(float angle);
    void Render(RenderDevice* device);
    void FadeOut(int32_t ignored, int32_t delay);
    void Upload(RenderDevice* device);
    void Release(RenderDevice* device);
    MeshObject* GetObject() const;

    int32_t status = 1;
    float wobbleX = 0, wobbleY = 0;
    float centreX = 320, centreY = 240;
    HitRect hit;
    ObjectSet3DS* model = nullptr;
    float pulse = 1.0f;
    float startScale = 5.0f, endScale = 1.0f;
    float fade = 1.0f;
    int32_t spare = 0;
    int32_t fadeOutTime = 0;
    int32_t flying = 0;
    Texture* environment = nullptr;  // not owned
    int32_t rate = 30000;
    float progress = -1;
    int32_t startTime = 0;
    Vector3 path[4];
};

// Update, collect and draw the shared icon scene once per frame.
int RenderIcons(RenderDevice* device);
// Ambient of the icon scene: level x (0.4, 0.35, 0.3).
void SetIconLight(float level);
Vector3 ScreenToView(const DeviceRect& viewport, const CameraNode* camera, float sx, float sy);
// Fills icon_ray_origin and icon_ray_direction (not normalised).
void ComputeIconRay(const DeviceRect& viewport, const CameraNode* camera, float sx, float sy);
// Smooth normals weighted by corner angle.
void ComputeVertexNormals(MeshObject* object);
// Sphere-map coordinates of the object as the camera sees it into texture set `set`.
void ApplyEnvironmentMap(const Matrix4& rotation, const Vector3& position, MeshObject* object, const CameraNode* camera,
                         int32_t set, float vOffset);
