// The sky of a match: a textured dome around the viewer and an optional translucent cloud
// layer, drawn first in a scene of its own whose camera turns with the game camera but
// stays at the origin, so the sky never comes nearer. The dome sways slowly on circles that
// grow with height, which makes sky and clouds drift.
#pragma once
#include <cstdint>

#include "engine/camera_node.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/scene_node.h"

class Texture;

constexpr float SKY_RADIUS = 100.0f;
constexpr int32_t SKY_SEGMENTS = 8;
constexpr int32_t SKY_RINGS = 8;

class Sky : public SceneNode {
public:
    // Side files 1 and 2 texture the upper hemisphere, 3 and 4 the lower, alternating
    // around the horizon; layer file 1 the upper cloud layer, 2 the lower. Any may be null.
    Sky(const char* side1, const char* side2, const char* side3, const char* side4, const char* layer1,
        const char* layer2, float upperScale, float lowerScale, float upperSwaySpeed, float upperSwayAmplitude,
        float lowerSwaySpeed, float lowerSwayAmplitude, float heightOffset);
    ~Sky() override;

    // The dome's bounds into the node (the node's update slot).
    int Update() override { return UpdateBounds(); }
    int Render(RenderDevice* device, CameraNode* camera) override;

    // files: side 1-4, layer 1-2. False (no mesh) for a grid below 3 x 3.
    bool Build(float radius, int32_t segments, int32_t rings, const char* const files[6]);
    void Upload(RenderDevice* device);
    int UpdateBounds();

    Mesh* domeMesh = nullptr;
    Mesh* domeBase = nullptr;   // before the height offset: where the sway starts from
    Mesh* layerMesh = nullptr;  // null without layer files
    Mesh* layerBase = nullptr;
    float layerTime = 0;
    Texture* sideTextures[4] = {};
    Material sideMaterials[4];
    Texture* layerTextures[2] = {};
    Material layerMaterials[2];
    float upperScale = 1, lowerScale = 1;
    float upperSwaySpeed = 0, upperSwayAmplitude = 0;
    float lowerSwaySpeed = 0, lowerSwayAmplitude = 0;
    float heightOffset = 0;

private:
    void Release();
    void Sway();
};

// The current sky, null when none.
extern Sky* sky;
extern Scene sky_scene;
extern CameraNode sky_camera;

// A new sky (replacing one that exists) hung in sky_scene with sky_camera.
void CreateSky(const char* side1, const char* side2, const char* side3, const char* side4, const char* layer1,
               const char* layer2, float upperScale, float lowerScale, float upperSwaySpeed, float upperSwayAmplitude,
               float lowerSwaySpeed, float lowerSwayAmplitude, float heightOffset);
void DestroySky();
void UploadSky(RenderDevice* device);
// Draws the sky behind everything, seen with the game camera's rotation and field of view.
void RenderSky(RenderDevice* device, CameraNode* gameCamera, float time);
// Draws the sky's meshes in the state RenderSky draws them in, where nothing reaches the
// screen (PrepareMeshDrawing), so that a device that makes its drawing states on first use
// has made the sky's.
void PrepareSkyDrawing(RenderDevice* device);
