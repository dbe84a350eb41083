/*
 * Does the arithmetic for rotations and for blending between them. Slerp weights two quaternions
 * by the angle between them, and Squad builds a curve from three Slerps. LogRatio and Exp are
 * counterparts: the first turns the step between two rotations into a vector, the second turns
 * such a vector back into a quaternion.
 */
#include "engine/quaternion.h"

#include <cmath>
#include <numbers>

void Quaternion::Multiply(Quaternion& out, const Quaternion& o) const {
    // Built in a local, so out may be this or o.
    Quaternion r;
    r.w = w * o.w - x * o.x - y * o.y - z * o.z;
    r.x = w * o.x + x * o.w + y * o.z - z * o.y;
    r.y = w * o.y + y * o.w + z * o.x - x * o.z;
    r.z = w * o.z + z * o.w + x * o.y - y * o.x;
    out = r;
}

void Quaternion::Invert() {
    float squared = x * x + y * y + z * z + w * w;
    if (squared == 0) squared = 1;
    float k = 1.0f / squared;
    Set(-x * k, -y * k, -z * k, w * k);
}

float Quaternion::Length() const {
    float length = std::sqrt(x * x + y * y + z * z + w * w);
    return length == 0 ? 1.0f : length;
}

float Quaternion::CosAngle(const Quaternion& o) const {
    return (x * o.x + y * o.y + z * o.z + w * o.w) / (Length() * o.Length());
}

void Quaternion::Exp() {
    float theta = std::sqrt(x * x + y * y + z * z);
    if (theta > 0.0001f) {
        float k = std::sin(theta) / theta;
        x *= k;
        y *= k;
        z *= k;
    }
    w = std::cos(theta);
}

void Quaternion::LogRatio(const Quaternion& other) {
    Quaternion inverse = *this;
    inverse.Invert();
    Quaternion r;
    inverse.Multiply(r, other);
    float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    if (length == 0) {
        Set(0, 0, 0, 0);
        return;
    }
    // atan2 gives half the turn, whatever the length of r: a 90 degree step about z has r = (0, 0,
    // 0.707, 0.707) and yields (0, 0, 0.785, 0).
    float k = std::atan2(length, r.w) / length;
    Set(r.x * k, r.y * k, r.z * k, 0);
}

void Quaternion::SetAxisAngle(const Vector3& axis, float angle) {
    float s = std::sin(angle / 2);
    Set(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
}

void Quaternion::ToMatrix(Matrix4& out) const {
    float sum = x * x + y * y + z * z + w * w;
    float s = sum == 0 ? 1.0f : 2.0f / sum;
    float xs = x * s, ys = y * s, zs = z * s;
    float wx = w * xs, wy = w * ys, wz = w * zs;
    float xx = x * xs, xy = x * ys, xz = x * zs;
    float yy = y * ys, yz = y * zs, zz = z * zs;
    out = Matrix4();
    out.SetRow(0, {1 - yy - zz, xy + wz, xz - wy});
    out.SetRow(1, {xy - wz, 1 - xx - zz, yz + wx});
    out.SetRow(2, {xz + wy, yz - wx, 1 - xx - yy});
}

void Quaternion::Slerp(Quaternion& out, const Quaternion& a, const Quaternion& b, float t, int spins) {
    float k = a.CosAngle(b);
    float sign = 1;
    if (k < 0) {
        k = -k;
        sign = -1;  // the shorter way round
    }
    float wa, wb;
    // Nearly equal rotations make sin(theta) too small to divide by, so the weights are linear and
    // spins has no effect.
    if (1 - k < 1.1920929e-07f) {
        wa = 1 - t;
        wb = t;
    } else {
        float theta = std::acos(k);
        // Each spin adds pi to phi. With one spin, t = 1 gives wa = 0 and wb = -1, and -b is the
        // same rotation as b.
        float phi = theta + float(spins) * std::numbers::pi_v<float>;
        float s = std::sin(theta);
        wa = std::sin(theta - t * phi) / s;
        wb = std::sin(t * phi) / s;
    }
    wb *= sign;
    out.Set(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
}

void Quaternion::Squad(Quaternion& out, const Quaternion& q1, const Quaternion& a, const Quaternion& b,
                       const Quaternion& q2, float t) {
    Quaternion outer, inner;
    Slerp(outer, q1, q2, t, 0);
    Slerp(inner, a, b, t, 0);
    // The weight is 0 at both ends and 0.5 at t = 0.5, so the curve meets q1 and q2 while a and b
    // only bend it.
    Slerp(out, outer, inner, 2 * t * (1 - t), 0);
}
