/*
 * Builds the matrices and screen positions for drawing, with points as row vectors multiplied from
 * the left. InvertAffine and NormalMatrix share one 3 x 3 inverse and differ when it fails: the
 * first reports it, the second falls back to identity. ProjectionMatrix and ProjectToScreen write
 * out the same projection separately, so a change to one must be made in the other.
 */
#include "drivers/opengl/device_math.h"

#include <cmath>

namespace gldriver {

// With row vectors the product applies a first and then b.
Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

namespace {

// Cofactor inverse of the 3 x 3 part; false when singular.
bool Invert3x3(const float* m, float out[9]) {
    float a = m[0], b = m[1], c = m[2];
    float d = m[4], e = m[5], f = m[6];
    float g = m[8], h = m[9], i = m[10];
    float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    float det = a * c00 + b * c01 + c * c02;
    // The finite test also catches NaN, which would slip through the comparison. The limit is
    // absolute: a uniform scale of 1e-11 has determinant 1e-33 and counts as singular.
    if (!std::isfinite(det) || std::fabs(det) < 1e-30f) return false;
    float inv = 1.0f / det;
    out[0] = c00 * inv;
    out[1] = (c * h - b * i) * inv;
    out[2] = (b * f - c * e) * inv;
    out[3] = c01 * inv;
    out[4] = (a * i - c * g) * inv;
    out[5] = (c * d - a * f) * inv;
    out[6] = c02 * inv;
    out[7] = (b * g - a * h) * inv;
    out[8] = (a * e - b * d) * inv;
    return true;
}

}  // namespace

bool InvertAffine(const Mat4& a, Mat4* out) {
    float r[9];
    if (!Invert3x3(a.m, r)) return false;
    // Built apart from the result, so out may point at a itself; on failure out is left untouched.
    Mat4 inv;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inv.m[i * 4 + j] = r[i * 3 + j];
    // Row 3 = -t x R^-1.
    for (int j = 0; j < 3; ++j) inv.m[12 + j] = -(a.m[12] * r[j] + a.m[13] * r[3 + j] + a.m[14] * r[6 + j]);
    inv.m[3] = inv.m[7] = inv.m[11] = 0;
    inv.m[15] = 1;
    *out = inv;
    return true;
}

Vec3 TransformPoint(const Vec3& p, const Mat4& t) {
    const float* m = t.m;
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

void NormalMatrix(const Mat4& world, float out[9]) {
    float r[9];
    if (!Invert3x3(world.m, r)) {
        for (int i = 0; i < 9; ++i) out[i] = (i % 4 == 0) ? 1.0f : 0.0f;
        return;
    }
    // A normal n (row vector) goes to n x (R^-1)^T.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 3 + j] = r[j * 3 + i];
}

float EffectiveNear(float nearPlane, float farPlane) {
    // For a far plane of 1200 the floor is about 0.0183, so a near plane of 0 becomes that.
    float floorValue = farPlane / 65536.0f;
    return nearPlane < floorValue ? floorValue : nearPlane;
}

Mat4 ProjectionMatrix(const Projection& p, const DeviceRect& viewport) {
    Mat4 r;
    for (float& v : r.m) v = 0;
    float f = p.farPlane;
    if (p.perspective) {
        float n = EffectiveNear(p.nearPlane, f);
        float ratio = viewport.width > 0 ? float(viewport.height) / float(viewport.width) : 1.0f;
        r.m[0] = p.fieldOfView / p.aspect * ratio;
        r.m[5] = p.fieldOfView;
        // Together with m[14] and w = z this maps z = n to -1 and z = f to 1.
        r.m[10] = (f + n) / (f - n);
        r.m[11] = 1;
        r.m[14] = -2 * f * n / (f - n);
    } else {
        float n = p.nearPlane;
        r.m[0] = 2 / (p.right - p.left);
        r.m[12] = -(p.right + p.left) / (p.right - p.left);
        r.m[5] = 2 / (p.bound3 - p.bound4);
        r.m[13] = -(p.bound3 + p.bound4) / (p.bound3 - p.bound4);
        r.m[10] = 2 / (f - n);
        r.m[14] = -(f + n) / (f - n);
        r.m[15] = 1;
    }
    return r;
}

Vec3 ProjectToScreen(const Vec3& c, const Projection& p, const DeviceRect& viewport) {
    float nx, ny;
    if (p.perspective) {
        float z = c.z;
        // Keeps the division finite at the camera's plane while preserving the side, even for
        // negative zero.
        if (std::fabs(z) < 1e-6f) z = std::copysign(1e-6f, z);
        float ratio = viewport.width > 0 ? float(viewport.height) / float(viewport.width) : 1.0f;
        nx = p.fieldOfView / p.aspect * ratio * c.x / z;
        ny = p.fieldOfView * c.y / z;
    } else {
        nx = 2 * (c.x - p.left) / (p.right - p.left) - 1;
        ny = 2 * (c.y - p.bound4) / (p.bound3 - p.bound4) - 1;
    }
    // Screen y grows downwards, hence 1 - ny: ny = 1 lands on the viewport's top edge.
    return {float(viewport.x) + (1 + nx) * float(viewport.width) / 2,
            float(viewport.y) + (1 - ny) * float(viewport.height) / 2, c.z};
}

}  // namespace gldriver
