// A single picture that flies in on the letters' curve, turns, floats with the screen
// motion and fades out.
#pragma once
#include <cstdint>

#include "engine/vector.h"

class Image;
class Material;
class RenderDevice;
class Texture;

class FlyingImage {
public:
    explicit FlyingImage(const char* fileName);
    ~FlyingImage();
    FlyingImage(const FlyingImage&) = delete;
    FlyingImage& operator=(const FlyingImage&) = delete;

    void Load(const char* fileName);
    void Build(Image* image);
    // Turns the drawn quad by `angle` radians (clockwise on the screen for positive angles).
    void SetRotation(float angle);
    void StartFlight(int32_t delay, const Vector3& from, const Vector3& to);
    void Render(RenderDevice* device);
    void FadeOut(int32_t ignored, int32_t delay);
    void Upload(RenderDevice* device);
    void Release(RenderDevice* device);

    int32_t status = 1;
    float stretch = 1.0f;
    float wobbleX = 0, wobbleY = 0;
    float centreX = 320, centreY = 240;
    float rectLeft = -1, rectTop = -1, rectRight = -1, rectBottom = -1;
    Texture* texture = nullptr;
    Material* material = nullptr;
    float cornerBrightness[4] = {1, 1, 1, 1};  // top-left, top-right, bottom-right, bottom-left
    float pulse = 1.0f;
    float startScale = 5.0f, endScale = 1.0f;
    float fade = 1.0f;
    float spare = 0;
    float rotation[4] = {-1, 0, 0, 1};  // for angle 0
    int32_t spareWord = 0;
    int32_t fadeOutTime = 0;
    int32_t flying = 0;
    int32_t rate = 30000;
    float progress = -1;
    int32_t startTime = 0;
    Vector3 path[4];

private:
    void Free();
};
