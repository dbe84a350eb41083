// A player's name tag: a flat, camera-facing label above its model that keeps a readable
// size on screen whatever the distance.
#pragma once
#include "engine/scene_node.h"
#include "engine/vector.h"

class Material;

struct NameTagSprite {
    Material* material = nullptr;  // owned by the tag set
    Vector3 offset{0, 30, 0};      // from the node the tag hangs on
    float axisA[2] = {1, 0};       // screen x
    float axisB[2] = {0, 1};       // screen y
    float depthFactor = -0.3f;
    float width = 55.0f;
    float height = 6.875f;
    float uvA[2] = {0, 0};
    float uvB[2] = {0, 0};

    // The quad about a projected point (screen x, y and depth z) at scale k.
    void Draw(RenderDevice* device, const Vector3& point, float k) const;
};

class NameTag : public SceneNode {
public:
    explicit NameTag(NameTagSprite* sprite) : sprite(sprite) { kind = NODE_NAMETAG; }

    // Drawn only in front of the camera and nearer than its far plane; true unless the
    // device or the camera is missing.
    int Render(RenderDevice* device, CameraNode* camera) override;

    NameTagSprite* sprite;  // not owned
};
