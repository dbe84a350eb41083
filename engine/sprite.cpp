/*
 * Draws a textured square as one four-cornered polygon directly in screen coordinates. The
 * constructor prepares the material, but Draw does not select it, so the caller has to do that
 * first.
 */
#include "engine/sprite.h"

#include "engine/render_device.h"
#include "engine/vertex.h"

Sprite::Sprite(Texture* texture) {
    material.texture = texture;
    material.flags |= MATERIAL_TWO_SIDED;
    material.SetShadeMode(0);
}

int Sprite::Draw(RenderDevice* device, const Vector3& centre, float size) {
    if (!device) return 0;
    float s = size * scale;
    // With default axes, size 8 and scale 2 make s = 16, so a centre of (100, 50) covers 84 to 116
    // by 34 to 66.
    float rightX = s * axisX[0], rightY = s * axisX[1];
    float upX = s * axisY[0], upY = s * axisY[1];
    float depth = centre.z;
    // With a bias of 0.1, depth 0.5 becomes 0.4 and 0.05 becomes 0.
    if (depth > 0) {
        depth -= depthBias;
        if (depth < 0) depth = 0;
    }
    struct Corner {
        float x, y, u, v;
    };
    const Corner corners[4] = {
        {centre.x + rightX - upX, centre.y + rightY - upY, 0, 0},
        {centre.x - rightX - upX, centre.y - rightY - upY, 1, 0},
        {centre.x - rightX + upX, centre.y - rightY + upY, 1, 1},
        {centre.x + rightX + upX, centre.y + rightY + upY, 0, 1},
    };
    device->Begin(PRIM_POLYGON);
    for (const Corner& c : corners) {
        Vertex v;
        v.position = {c.x, c.y, depth};
        v.SetColour(1, 1, 1, 1);
        v.uv = {c.u, c.v};
        device->Vertex(&v);
    }
    device->Vertex(nullptr);
    return 1;
}
