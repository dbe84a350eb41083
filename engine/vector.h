// Three floats: a position, a direction or a colour; and a texture coordinate pair.
// Row vectors throughout: a point is transformed as p x M.
#pragma once
#include <cmath>

class Matrix4;

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    void Set(float nx, float ny, float nz) {
        x = nx;
        y = ny;
        z = nz;
    }
    void Assign(const Vector3& b) { *this = b; }
    void CopyFrom(const Vector3& b) { *this = b; }
    float GetX() const { return x; }

    Vector3 Plus(const Vector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Vector3 Minus(const Vector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Vector3 Negated() const { return {-x, -y, -z}; }
    Vector3 Scaled(float s) const { return {s * x, s * y, s * z}; }
    void ScaleBy(float s) {
        x *= s;
        y *= s;
        z *= s;
    }
    float LengthSquared() const { return x * x + y * y + z * z; }
    // Inline: the traces and the per-frame normals call it for every polygon.
    float Length() const { return std::sqrt(LengthSquared()); }
    float Dot(const Vector3& b) const { return x * b.x + y * b.y + z * b.z; }
    bool IsZero() const { return x == 0 && y == 0 && z == 0; }

    // The point times M (defined in matrix4.h).
    Vector3 Transformed(const Matrix4& m) const;

    // In place, with the guard: a vector that is zero, or whose normalised length comes out
    // not positive or above 2 (overflow, NaN), becomes (0, 0, 0).
    void Normalize();
};

inline bool operator==(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

struct TexCoord {
    float u = 0, v = 0;

    constexpr TexCoord() = default;
    constexpr TexCoord(float u, float v) : u(u), v(v) {}
};

// v x (1 / |v|) with the reciprocal rounded to float; zero for a zero vector, no further guard.
Vector3 NormalizedVector(const Vector3& v);
// out = a x b.
void CrossProduct(Vector3& out, const Vector3& a, const Vector3& b);
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// (b - a) x (c - a), not normalised.
inline Vector3 TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
    return Cross(b.Minus(a), c.Minus(a));
}

// The normalisation guard. `lookAt` zeroes a result of length 2 or more (LookAtMatrix's
// variant); otherwise only a length above 2 is zeroed.
inline void NormalizeGuarded(Vector3& v, bool lookAt = false) {
    float length = v.Length();
    if (length == 0) {
        v = Vector3();
        return;
    }
    v.ScaleBy(1.0f / length);
    // A squared length in [0.25, 3.9] has its root in [0.5, 1.98], which passes either
    // test: only a length far from one (a NaN included) needs the root itself.
    float squared = v.LengthSquared();
    if (squared >= 0.25f && squared <= 3.9f) return;
    float newLength = std::sqrt(squared);
    // Written so that a NaN fails the test too.
    if (!(newLength > 0) || (lookAt ? !(newLength < 2) : newLength > 2)) v = Vector3();
}

inline void Vector3::Normalize() { NormalizeGuarded(*this); }

// Vector3::Transformed needs the whole matrix; every user of vector.h gets it.
#include "engine/matrix4.h"
