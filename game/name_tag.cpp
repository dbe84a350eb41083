/*
 * Draws a name tag as a flat quad in screen space. Render projects the tag's anchor, works out a
 * scale from viewport, field of view and distance, and hands both to Draw, which builds the four
 * corners around that point.
 */
#include "game/name_tag.h"

#include "engine/camera_node.h"
#include "engine/material.h"
#include "engine/render_device.h"
#include "engine/vertex.h"

void NameTagSprite::Draw(RenderDevice* device, const Vector3& point, float k) const {
    // These are half extents. With k = 1 and the default width of 55 the quad is 110 across.
    float ax = axisA[0] * k * width, ay = axisA[1] * k * width;
    float bx = axisB[0] * k * height, by = axisB[1] * k * height;
    // The default factor of -0.3 pushes the depth back: 100 becomes 130.
    float depth = point.z - point.z * depthFactor;
    if (depth < 0) depth = 0;
    struct Corner {
        float x, y, u, v;
    };
    const Corner corners[4] = {
        {point.x + ax - bx, point.y + ay - by, uvA[0], uvA[1]},
        {point.x - ax - bx, point.y - ay - by, uvB[0], uvA[1]},
        {point.x - ax + bx, point.y - ay + by, uvB[0], uvB[1]},
        {point.x + ax + bx, point.y + ay + by, uvA[0], uvB[1]},
    };
    device->Begin(PRIM_POLYGON);
    for (const Corner& c : corners) {
        ::Vertex v;
        v.position = {c.x, c.y, depth};
        v.SetColour(1, 1, 1, 1);
        v.uv = {c.u, c.v};
        device->Vertex(&v);
    }
    device->Vertex(nullptr);
}

int NameTag::Render(RenderDevice* device, CameraNode* camera) {
    if (!device || !camera || !sprite) return 0;
    float s = float(device->viewport.height) * camera->fieldOfView * 0.5f;
    uint32_t depthWas = device->TestState(STATE_DEPTH);
    device->SetState(STATE_DEPTH, 0);
    // Needed before Project, since the sprite's offset is relative to this node.
    device->SetWorldMatrix(&world);
    Vector3 point;
    device->Project(&point, &sprite->offset);
    // Also keeps the division below from meeting zero. Twice the distance gives half the size.
    if (point.z > 0 && point.z < camera->farDistance) {
        device->SetMaterial(sprite->material);
        sprite->Draw(device, point, s / point.z);
    }
    device->SetState(STATE_DEPTH, depthWas ? 1 : 0);
    return 1;
}
