/*
 * Builds, combines and inverts transforms for row vectors. The 3 x 3 operations leave the
 * translation row alone, so a full inverse takes both parts: RelativeMatrix inverts the rotation,
 * then carries the difference of the translations through that inverse. Products and inverses are
 * worked out in temporaries and copied back at the end, because each result element needs several
 * of the old ones.
 */
#include "engine/matrix4.h"

#include <cmath>

void Matrix4::SetRotation(float ax, float ay, float az) { *this = RotationMatrix(ax, ay, az); }

void Matrix4::AssignRotation(const Matrix4& b) {
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) At(row, column) = b.At(row, column);
}

// The product is complete before it is assigned, so b may be this matrix itself.
void Matrix4::Multiply(const Matrix4& b) { *this = MatrixProduct(*this, b); }

// Starting from a copy keeps row 3 and column 3, and the sums read the unchanged elements even
// when r is this matrix.
void Matrix4::RotateBy(const Matrix4& r) {
    Matrix4 product = *this;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) sum += At(i, k) * r.At(k, j);
            product.At(i, j) = sum;
        }
    *this = product;
}

float Matrix4::Determinant3x3() const {
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
           m[2] * (m[4] * m[9] - m[5] * m[8]);
}

void Matrix4::Invert3x3() {
    float det = Determinant3x3();
    // A singular part has no inverse; leaving it keeps NaNs out of everything built on it.
    if (det == 0 || !std::isfinite(det)) return;
    float k = 1.0f / det;
    // These are the transposed cofactors divided by the determinant. All nine are held here
    // because each reads elements that the loop below overwrites. For a scale of 2, 4, 5 the
    // determinant is 40 and the first entry is 20 / 40 = 0.5.
    float r[9] = {
        (m[5] * m[10] - m[6] * m[9]) * k, (m[2] * m[9] - m[1] * m[10]) * k, (m[1] * m[6] - m[2] * m[5]) * k,
        (m[6] * m[8] - m[4] * m[10]) * k, (m[0] * m[10] - m[2] * m[8]) * k, (m[2] * m[4] - m[0] * m[6]) * k,
        (m[4] * m[9] - m[5] * m[8]) * k,  (m[1] * m[8] - m[0] * m[9]) * k,  (m[0] * m[5] - m[1] * m[4]) * k,
    };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) At(row, column) = r[row * 3 + column];
}

void Matrix4::SetInverse3x3Of(const Matrix4& b) {
    *this = b;
    Invert3x3();
}

void Matrix4::Transpose3x3() {
    // Visits only the pairs above the diagonal; going over all nine elements would swap each pair
    // twice and undo the work.
    for (int row = 0; row < 3; ++row)
        for (int column = row + 1; column < 3; ++column) {
            float t = At(row, column);
            At(row, column) = At(column, row);
            At(column, row) = t;
        }
}

// Row 0 keeps its direction, row 1 loses its part along row 0, and the old row 2 is discarded for
// their cross product. Scale is lost as well: rows (2,0,0) and (1,3,0) become (1,0,0) and (0,1,0).
void Matrix4::Orthonormalize() {
    Vector3 r0 = Row(0), r1 = Row(1);
    r0.Normalize();
    r1 = r1.Minus(r0.Scaled(r1.Dot(r0)));
    r1.Normalize();
    SetRow(0, r0);
    SetRow(1, r1);
    SetRow(2, Cross(r0, r1));
}

Matrix4 IdentityMatrix() { return Matrix4(); }

Matrix4 ScaleMatrix(float sx, float sy, float sz) {
    Matrix4 r;
    r.m[0] = sx;
    r.m[5] = sy;
    r.m[10] = sz;
    return r;
}

Matrix4 TranslationMatrix(float x, float y, float z) {
    Matrix4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Matrix4 TranslationMatrixOf(const Vector3& v) { return TranslationMatrix(v.x, v.y, v.z); }

// Turns about x first, then y, then z. With only az at a quarter turn, row 0 is (0,1,0), so the x
// axis lands on y.
Matrix4 RotationMatrix(float ax, float ay, float az) {
    float sx = std::sin(ax), cx = std::cos(ax);
    float sy = std::sin(ay), cy = std::cos(ay);
    float sz = std::sin(az), cz = std::cos(az);
    Matrix4 r;
    r.SetRow(0, {cz * cy, sz * cy, -sy});
    r.SetRow(1, {sy * sx * cz - sz * cx, sy * sx * sz + cz * cx, cy * sx});
    r.SetRow(2, {sy * cx * cz + sz * sx, sy * cx * sz - cz * sx, cy * cx});
    return r;
}

Matrix4 MatrixProduct(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.At(i, k) * b.At(k, j);
            r.At(i, j) = sum;
        }
    return r;
}

// Row 3 is still b's own translation, so this is not the inverse of the whole transform;
// RelativeMatrix with the identity as a gives that.
Matrix4 InverseRotation(const Matrix4& b) {
    Matrix4 r = b;
    r.Invert3x3();
    return r;
}

// Equals the inverse only when the three rows are unit length and at right angles; with scale in
// them, InverseRotation is needed.
Matrix4 TransposeRotation(const Matrix4& b) {
    Matrix4 r = b;
    r.Transpose3x3();
    return r;
}

Matrix4 RelativeMatrix(const Matrix4& a, const Matrix4& b) {
    Matrix4 inverse = InverseRotation(b);
    Matrix4 r = b;  // column 3 and element 15
    // a's rotation first, then back out of b's: p a.R inv(b.R) + (a.t - b.t) inv(b.R).
    Matrix4 rotation = a;
    rotation.RotateBy(inverse);
    r.AssignRotation(rotation);
    // The offset is turned into b's axes as well. With no rotation, a at (5,0,0) and b at (2,0,0)
    // give (3,0,0).
    r.SetRow(3, RotatedVector(a.Translation().Minus(b.Translation()), inverse));
    return r;
}

// The eye sets only the direction, and row 3 stays zero. Looking along +z with up +y gives side -x
// and row 1 -y, so row 1 points away from up.
Matrix4 LookAtMatrix(const Vector3& eye, const Vector3& target, const Vector3& up) {
    Vector3 forward = target.Minus(eye);
    NormalizeGuarded(forward, true);
    Vector3 side = Cross(forward, up);
    NormalizeGuarded(side, true);
    Vector3 upward = Cross(forward, side);
    NormalizeGuarded(upward, true);
    Matrix4 r;
    r.SetRow(0, side);
    r.SetRow(1, upward);
    r.SetRow(2, forward);
    return r;
}
