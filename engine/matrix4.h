// A 4 x 4 matrix of floats stored row by row. Points are row vectors multiplied from the
// left, so rows 0-2 hold the rotation (and scale), row 3 (elements 12-14) the translation,
// column 3 is 0 and element 15 is 1; A x B applies A first, then B.
#pragma once
#include "engine/vector.h"

class Matrix4 {
public:
    // A new matrix is the identity.
    constexpr Matrix4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    float& At(int row, int column) { return m[row * 4 + column]; }
    float At(int row, int column) const { return m[row * 4 + column]; }

    Vector3 Row(int row) const { return {m[row * 4], m[row * 4 + 1], m[row * 4 + 2]}; }
    void SetRow(int row, const Vector3& v) {
        m[row * 4] = v.x;
        m[row * 4 + 1] = v.y;
        m[row * 4 + 2] = v.z;
    }
    Vector3 Translation() const { return Row(3); }

    void SetRotation(float ax, float ay, float az);
    void Assign(const Matrix4& b) { *this = b; }
    void CopyFrom(const Matrix4& b) { *this = b; }
    // Copies b's 3 x 3 part only.
    void AssignRotation(const Matrix4& b);
    // this = this x b (full 4 x 4 product).
    void Multiply(const Matrix4& b);
    // this 3 x 3 = this 3 x 3 x R 3 x 3; row 3 and column 3 unchanged.
    void RotateBy(const Matrix4& r);
    float Determinant3x3() const;
    // Inverts the 3 x 3 part in place by cofactors; a singular part is left as it is.
    void Invert3x3();
    void SetInverse3x3Of(const Matrix4& b);
    void Transpose3x3();
    // Gram-Schmidt on the rotation rows; the translation is untouched.
    void Orthonormalize();

    float m[16];
};

static_assert(sizeof(Matrix4) == 64);

inline Vector3 Vector3::Transformed(const Matrix4& t) const {
    const float* m = t.m;
    return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
            x * m[2] + y * m[6] + z * m[10] + m[14]};
}

// The direction times the 3 x 3 part only.
inline Vector3 RotatedVector(const Vector3& v, const Matrix4& t) {
    const float* m = t.m;
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

Matrix4 IdentityMatrix();
Matrix4 ScaleMatrix(float sx, float sy, float sz);
Matrix4 TranslationMatrix(float x, float y, float z);
Matrix4 TranslationMatrixOf(const Vector3& v);
// Angles in radians about x, y and z.
Matrix4 RotationMatrix(float ax, float ay, float az);
// a x b as a new matrix.
Matrix4 MatrixProduct(const Matrix4& a, const Matrix4& b);
Matrix4 InverseRotation(const Matrix4& b);
Matrix4 TransposeRotation(const Matrix4& b);
// a expressed in the frame of b: p x RelativeMatrix(a, b) x b = p x a. With a the identity
// it is the inverse of b.
Matrix4 RelativeMatrix(const Matrix4& a, const Matrix4& b);
// A pure rotation whose row 2 looks from eye to target; degenerate rows stay zero.
Matrix4 LookAtMatrix(const Vector3& eye, const Vector3& target, const Vector3& up);
