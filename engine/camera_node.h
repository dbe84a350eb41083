// The node from which a scene is seen. It looks along +z of its own space; its world
// matrix becomes the view matrix. The field-of-view value is the cotangent of half the
// viewing angle, the scale factor of the projection, as the model files give it.
#pragma once
#include "engine/material.h"
#include "engine/scene_node.h"

struct Plane {
    Vector3 normal;
    float distance = 0;
    int32_t enabled = 1;
    int32_t flag = 0;
};

static_assert(sizeof(Plane) == 24);

class FrustumPlanes {
public:
    explicit FrustumPlanes(int32_t count);
    ~FrustumPlanes();
    FrustumPlanes(const FrustumPlanes&) = delete;
    FrustumPlanes& operator=(const FrustumPlanes&) = delete;

    // Set that word in every plane of both arrays.
    void SetEnabled(int32_t value);
    void SetFlag(int32_t value);

    int32_t count = 0;
    Plane* planes = nullptr;
    Plane* spare = nullptr;  // never filled
};

constexpr float DEFAULT_FIELD_OF_VIEW = 1.5707964f;

class CameraNode : public SceneNode {
public:
    CameraNode();
    ~CameraNode() override;

    // The frustum as a debug drawing; nothing when it is the camera looking.
    int Render(RenderDevice* device, CameraNode* camera) override;

    void SetPerspective(int32_t flag);
    void SetNear(float n);
    void SetFar(float f);
    void SetOrthoLeft(float value);
    void SetOrthoRight(float value);
    void SetOrthoBound3(float value);
    void SetOrthoBound4(float value);
    void SetFieldOfView(float v);
    // Planes, radius and box from the current settings.
    void UpdateFrustum();

    FrustumPlanes* frustum = nullptr;
    float nearDistance = 1.0f;
    float farDistance = 1200.0f;
    int32_t perspective = 1;
    float orthoLeft = -100;
    float orthoRight = 100;
    float orthoBound3 = 100;
    float orthoBound4 = -100;
    float fieldOfView = DEFAULT_FIELD_OF_VIEW;
};

// The translucent material of the frustum drawing and its face colours.
extern constinit Material frustum_material;
extern const Vector3 frustum_grey, frustum_red, frustum_green;
