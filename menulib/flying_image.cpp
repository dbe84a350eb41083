/*
 * Draws a textured quad that moves along a four-point curve while its size and its distance from
 * the screen centre change with progress and fade. Build resets the flight state and makes the
 * texture and material, setting status to 0 only when both succeeded. StartFlight then arms the
 * flight, and each Render steps it, draws the quad and records its screen rectangle.
 */
#include "menulib/flying_image.h"

#include <cmath>
#include <new>

#include "engine/material.h"
#include "engine/render_device.h"
#include "engine/texture.h"
#include "engine/vertex.h"
#include "menulib/flight_curve.h"
#include "support/image.h"

FlyingImage::FlyingImage(const char* fileName) { Load(fileName); }

FlyingImage::~FlyingImage() { Free(); }

void FlyingImage::Free() {
    delete texture;
    texture = nullptr;
    delete material;
    material = nullptr;
}

void FlyingImage::Load(const char* fileName) {
    Image* image = new (std::nothrow) Image(fileName);
    // A file that cannot be used returns before Build, so an earlier texture, material and flight
    // state stay in place while status turns to 1.
    if (!image || !image->IsUsable()) {
        status = 1;
        delete image;
        return;
    }
    Build(image);
    delete image;
}

void FlyingImage::Build(Image* image) {
    // Build may run on an object that already holds a picture, so the old texture and material go
    // first. Status stays 1 through the early returns below.
    Free();
    status = 1;
    stretch = 1;
    wobbleX = wobbleY = 0;
    centreX = 320;
    centreY = 240;
    for (float& b : cornerBrightness) b = 1;
    pulse = 1;
    startScale = 5;
    endScale = 1;
    fade = 1;
    SetRotation(0);
    spareWord = 0;
    fadeOutTime = 0;
    flying = 0;
    rate = 30000;
    progress = -1;
    startTime = 0;
    for (Vector3& p : path) p = {};
    if (!image || !image->IsUsable() || !image->pixels) return;
    texture = Texture::TextureFromImage(*image, "whatever", image->format, 1);
    if (!texture || texture->Failed()) return;
    material = new (std::nothrow) Material;
    if (!material) return;
    material->SetShadeMode(2);
    material->SetTransparency(0);
    material->flags |= MATERIAL_TWO_SIDED;
    material->SetColour(1, 1, 1);
    material->r2 = material->g2 = material->b2 = 1;
    material->alpha = 1;
    material->texture = texture;
    material->SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
    status = 0;
}

void FlyingImage::SetRotation(float a) {
    rotation[0] = -std::cos(a);
    rotation[1] = -std::sin(a);
    rotation[2] = -std::sin(a);
    rotation[3] = std::cos(a);
}

void FlyingImage::StartFlight(int32_t delay, const Vector3& from, const Vector3& to) {
    progress = 0;
    startTime = MenuNow() + delay;
    SetFlightPoints(path, from, to);
    flying = 1;
}

void FlyingImage::FadeOut(int32_t, int32_t delay) { fadeOutTime = MenuNow() + delay; }

void FlyingImage::Render(RenderDevice* device) {
    rectLeft = rectTop = rectRight = rectBottom = -1;
    int32_t now = MenuNow();
    // The difference stays at or below 0 until the delay has passed, so nothing is drawn and the
    // rectangle remains -1 before then.
    if (progress >= 0 && flying && now - startTime > 0) {
        AdvanceFlight(progress, startTime, rate, now);
        if (progress > 1) progress = 1;
        SetCurveBasis(progress);
        float x, y;
        EvalFlight(path, &x, &y);
        // With the default centre the divisor is 280, so a picture at (320, 240) gets d = 0 and no
        // wobble, while one at (0, 0) gets 400 / 280, about 1.43 times the wobble.
        float d = std::hypot(x - centreX, y - centreY) / ((centreX + centreY) / 2);
        float size = (startScale + (endScale - startScale) * progress) * pulse * fade;
        // Squaring makes the picture close in on the centre faster than it shrinks: at fade 0.5 it
        // is half as large but a quarter as far away.
        float f2 = fade * fade;
        float X = (d * wobbleX + x - centreX) * f2 + centreX;
        float Y = (d * wobbleY + y - centreY) * f2 + centreY;
        float w = texture ? float(texture->width) : 0, h = texture ? float(texture->height) : 0;
        // X and Y are the top-left corner of the scaled picture, so half its size leads to the
        // point the quad turns about.
        float qx = X + w * size / 2, qy = Y + h * size / 2;
        float r = std::hypot(w * size, h * size) / 2;
        const float offsets[4][2] = {{-r, -r}, {r, -r}, {r, r}, {-r, r}};
        const float brightness[4] = {cornerBrightness[0], cornerBrightness[1], cornerBrightness[2],
                                     cornerBrightness[3]};
        const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // rotation holds (-cos, -sin; -sin, cos): the offset turns by x cos - y sin, x sin + y cos.
        Vertex quad[4];
        for (int i = 0; i < 4; ++i) {
            float ox = offsets[i][0] * stretch, oy = offsets[i][1];
            float tx = -ox * rotation[0] + oy * rotation[1];
            float ty = -ox * rotation[2] + oy * rotation[3];
            quad[i].position = {qx + tx, qy + ty, 3.0f};
            quad[i].SetColour(brightness[i], brightness[i], brightness[i], 1);
            quad[i].uv = {uvs[i][0], uvs[i][1]};
        }
        if (device) {
            device->SetState(STATE_DEPTH, 0);
            device->SetMaterial(material);
            device->DrawPolygon(quad, 4);
        }
        rectLeft = quad[0].position.x;
        rectTop = quad[0].position.y;
        rectRight = quad[2].position.x;
        rectBottom = quad[2].position.y;
        if (device) device->SetState(STATE_DEPTH, 1);
    }
    StepFadeOut(*this, now);
}

void FlyingImage::Upload(RenderDevice* device) {
    // Build can return with a failed texture still in the member, and the status test keeps that
    // one from being uploaded.
    if (status == 0 && texture) texture->Upload(device);
}

void FlyingImage::Release(RenderDevice* device) {
    if (device && device->textureManager && texture) device->textureManager->Release(texture);
}
