#include "engine/vector.h"

#include <cmath>

float Vector3::Length() const { return std::sqrt(LengthSquared()); }

void NormalizeGuarded(Vector3& v, bool lookAt) {
    float length = v.Length();
    if (length == 0) {
        v = Vector3();
        return;
    }
    v.ScaleBy(1.0f / length);
    float newLength = v.Length();
    // Written so that a NaN fails the test too.
    if (!(newLength > 0) || (lookAt ? !(newLength < 2) : newLength > 2)) v = Vector3();
}

void Vector3::Normalize() { NormalizeGuarded(*this); }

Vector3 NormalizedVector(const Vector3& v) {
    float length = v.Length();
    if (length == 0) return Vector3();
    float reciprocal = 1.0f / length;
    return v.Scaled(reciprocal);
}

void CrossProduct(Vector3& out, const Vector3& a, const Vector3& b) { out = Cross(a, b); }

Vector3 TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c) { return Cross(b.Minus(a), c.Minus(a)); }
