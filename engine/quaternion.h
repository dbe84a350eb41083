// Rotations as quaternions, for the keyframe tracks of model files.
#pragma once
#include "engine/matrix4.h"

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    void Set(float nx, float ny, float nz, float nw) {
        x = nx;
        y = ny;
        z = nz;
        w = nw;
    }
    void Copy(const Quaternion& other) { *this = other; }
    // out = this (x) other.
    void Multiply(Quaternion& out, const Quaternion& other) const;
    // Conjugate over the squared length (a zero length counts as 1).
    void Invert();
    // The four-component length, 1 when it is 0.
    float Length() const;
    float CosAngle(const Quaternion& other) const;
    void Exp();
    // The logarithm of the rotation from this to other: (inverse(this) (x) other) as an
    // axis times its angle, w = 0.
    void LogRatio(const Quaternion& other);
    void SetAxisAngle(const Vector3& axis, float angle);
    void ToMatrix(Matrix4& out) const;
    Quaternion Negated() const { return {-x, -y, -z, -w}; }

    static void Slerp(Quaternion& out, const Quaternion& a, const Quaternion& b, float t, int spins);
    static void Squad(Quaternion& out, const Quaternion& q1, const Quaternion& a, const Quaternion& b,
                      const Quaternion& q2, float t);
};
