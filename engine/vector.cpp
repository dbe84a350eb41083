/*
 * Normalises and crosses vectors out of line, giving zero for zero length and letting `out` alias
 * an operand.
 */
#include "engine/vector.h"

#include <cmath>

Vector3 NormalizedVector(const Vector3& v) {
    float length = v.Length();
    if (length == 0) return Vector3();
    float reciprocal = 1.0f / length;
    return v.Scaled(reciprocal);
}

void CrossProduct(Vector3& out, const Vector3& a, const Vector3& b) { out = Cross(a, b); }
