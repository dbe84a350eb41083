// Matrix arithmetic of the plug-in, in the engine's row-vector convention (p' = p x M,
// translation in row 3), and the projection that both the GPU and Project use.
#pragma once
#include <cstdint>

#include "engine/render_device.h"

namespace gldriver {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

Mat4 Multiply(const Mat4& a, const Mat4& b);
// The inverse of an affine matrix (column 3 taken as 0, 0, 0, 1); false when its 3 x 3 part
// is singular or not finite.
bool InvertAffine(const Mat4& a, Mat4* out);
Vec3 TransformPoint(const Vec3& p, const Mat4& m);
// The inverse transpose of the 3 x 3 part, row-major, for normals; identity when singular.
void NormalMatrix(const Mat4& world, float out[9]);

struct Projection {
    bool perspective = true;
    float fieldOfView = 1.5707964f, aspect = 1.0f;
    float nearPlane = 1.0f, farPlane = 1200.0f;
    float left = -100, bound3 = 100, right = 100, bound4 = -100;
};

// The clip-space matrix of a projection for a viewport (its size only).
Mat4 ProjectionMatrix(const Projection& p, const DeviceRect& viewport);
// The near distance the device uses: raised to far / 65536 when below it.
float EffectiveNear(float nearPlane, float farPlane);
// Camera-space point to screen pixels (x, y) and camera depth (z).
Vec3 ProjectToScreen(const Vec3& camera, const Projection& p, const DeviceRect& viewport);

}  // namespace gldriver
