// Lights: scene nodes that the walk gathers into the scene's light list, and the engine's
// own light formula that the baked level lighting evaluates per vertex.
#pragma once
#include "engine/scene_node.h"

enum LightKind : int32_t { LIGHT_DIRECTIONAL = 0, LIGHT_POINT = 1, LIGHT_OFF = 2 };

class LightNode : public SceneNode {
public:
    LightNode();

    void SetInnerRange(float r) { innerRange = r; }
    // range = radius = r; falloff = intensity / r.
    void SetRange(float r);
    // falloff = i / range.
    void SetIntensity(float i);
    // Adds this light's contribution at a surface point with the given normal. Where the
    // light is comes from `localFrame`: its direction in row 2, its position in row 3.
    void Illuminate(const Vector3& point, const Vector3& normal, Vector3& colour) const;

    int32_t lightKind = LIGHT_POINT;
    float innerRange = 10;
    float range = 100;
    float intensity = 1;
    float falloff = 0.01f;
    float spare = 0;  // carried for the render device
    Vector3 colour{1, 1, 1};
};

// Never culled by distance.
class DirectionalLight : public LightNode {
public:
    DirectionalLight();
};

class PointLight : public LightNode {
public:
    PointLight();
};
