/*
 * Checks the vector, matrix and inverse square root helpers against results worked out by hand or
 * reached in a second way. Points are row vectors, so a product applies its left factor first, and
 * row 3 of a matrix holds the translation. ExpectVector and ExpectIdentity compare element by
 * element within a tolerance, which leaves room for float rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/inv_sqrt.h"
#include "engine/matrix4.h"
#include "engine/vertex.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;

void ExpectVector(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

void ExpectIdentity(const Matrix4& m, float tolerance = 1e-5f) {
    // Elements 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], (i % 5 == 0) ? 1.0f : 0.0f, tolerance) << "element " << i;
}

TEST(Vector3, NormalizeWithTheGuard) {
    struct Case {
        Vector3 in;
        Vector3 out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},   {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, -2}, {0, 0, -1}}, {{1e30f, 1e30f, 0}, {0, 0, 0}},  // the length overflows: zero, never NaN
        {{NAN, 0, 0}, {0, 0, 0}},
    };
    // Squaring 1e30 gives 1e60, far above the float range of about 3.4e38. EXPECT_NEAR fails on
    // NaN, so an expected zero also proves that no NaN comes out.
    for (const Case& c : cases) {
        Vector3 v = c.in;
        v.Normalize();
        ExpectVector(v, c.out.x, c.out.y, c.out.z);
    }
    ExpectVector(NormalizedVector({0, 0, 0}), 0, 0, 0);
    ExpectVector(NormalizedVector({0, 5, 0}), 0, 1, 0);
}

TEST(Vector3, ProductsAndTransform) {
    Vector3 c;
    CrossProduct(c, {1, 0, 0}, {0, 1, 0});
    ExpectVector(c, 0, 0, 1);
    // (2, 0, 0) x (0, 3, 0) is (0, 0, 6): the normal is not of unit length but twice the
    // triangle's area of 3.
    ExpectVector(TriangleNormal({0, 0, 0}, {2, 0, 0}, {0, 3, 0}), 0, 0, 6);
    Matrix4 m = ScaleMatrix(2, 3, 4);
    m.Multiply(TranslationMatrix(1, 2, 3));
    // (1, 1, 1) scales to (2, 3, 4) and then moves to (3, 5, 7); moving first would give (4, 9,
    // 16).
    ExpectVector(Vector3(1, 1, 1).Transformed(m), 3, 5, 7);
    EXPECT_FLOAT_EQ(Vector3(1, 2, 2).LengthSquared(), 9);
    static_assert(sizeof(Vertex) == 56);
}

TEST(Matrix4, RotationAndProducts) {
    ExpectIdentity(RotationMatrix(0, 0, 0));
    // Row vectors: (1, 0, 0) x RotationMatrix(0, 0, pi/2) is (0, 1, 0).
    ExpectVector(Vector3(1, 0, 0).Transformed(RotationMatrix(0, 0, pi / 2)), 0, 1, 0);
    ExpectVector(Vector3(0, 1, 0).Transformed(RotationMatrix(pi / 2, 0, 0)), 0, 0, 1);
    ExpectVector(Vector3(0, 0, 1).Transformed(RotationMatrix(0, pi / 2, 0)), 1, 0, 0);

    Matrix4 t = TranslationMatrix(1, 2, 3);
    t.Multiply(TranslationMatrix(4, 5, 6));
    ExpectVector(t.Translation(), 5, 7, 9);

    // A x B applies A first.
    Matrix4 ab = RotationMatrix(0, 0, pi / 2);
    ab.Multiply(TranslationMatrix(10, 0, 0));
    ExpectVector(Vector3(1, 0, 0).Transformed(ab), 10, 1, 0);

    Matrix4 r = RotationMatrix(0.3f, 0, 0);
    r.RotateBy(RotationMatrix(-0.3f, 0, 0));
    ExpectIdentity(r);
}

TEST(Matrix4, InverseTransposeAndDeterminant) {
    Matrix4 m = RotationMatrix(0.4f, -1.1f, 2.0f);
    m.Multiply(ScaleMatrix(2, 3, 0.5f));
    m.SetRow(3, {7, 8, 9});
    // A rotation has determinant 1, so only the scales count: 2 x 3 x 0.5 = 3.
    EXPECT_NEAR(m.Determinant3x3(), 3.0f, 1e-4f);
    Matrix4 inverse = InverseRotation(m);
    ExpectVector(inverse.Translation(), 7, 8, 9);  // the translation is copied
    Matrix4 product = m;
    product.RotateBy(inverse);
    // Only the 3x3 part was inverted, so the translation row is cleared before the comparison with
    // the identity.
    product.SetRow(3, {0, 0, 0});
    ExpectIdentity(product, 1e-4f);

    Matrix4 rotation = RotationMatrix(0.2f, 0.7f, -0.4f);
    Matrix4 transposed = TransposeRotation(rotation);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(transposed.At(i, j), rotation.At(j, i));

    // A singular part has no inverse and is left as it was.
    Matrix4 flat = ScaleMatrix(1, 0, 1);
    flat.Invert3x3();
    EXPECT_EQ(flat[5], 0.0f);
    EXPECT_EQ(flat[0], 1.0f);
}

TEST(Matrix4, RelativeMatrixIsTheFrameOfB) {
    Matrix4 a = RotationMatrix(0.5f, 0.1f, -0.3f);
    a.SetRow(3, {3, -2, 5});
    ExpectIdentity(RelativeMatrix(a, a), 1e-5f);

    Matrix4 b = RotationMatrix(-0.2f, 1.2f, 0.4f);
    b.SetRow(3, {-1, 4, 2});
    // p x Relative(a, b) x b = p x a for any point.
    Matrix4 relative = RelativeMatrix(a, b);
    const Vector3 points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 9}};
    for (const Vector3& p : points) {
        Vector3 viaB = p.Transformed(relative).Transformed(b);
        Vector3 direct = p.Transformed(a);
        ExpectVector(viaB, direct.x, direct.y, direct.z, 1e-4f);
    }
    // With a the identity it is the inverse of b.
    Matrix4 inverse = RelativeMatrix(IdentityMatrix(), b);
    Matrix4 product = b;
    product.Multiply(inverse);
    ExpectIdentity(product, 1e-5f);
}

TEST(Matrix4, OrthonormalizeKeepsTheTranslation) {
    Matrix4 m;
    m.SetRow(0, {2, 0, 0});
    m.SetRow(1, {1, 3, 0});
    m.SetRow(2, {5, 5, 5});
    m.SetRow(3, {1, 2, 3});
    // Row 1 must lose its part along row 0, (1, 3, 0) to (0, 3, 0), before it is brought to unit
    // length.
    m.Orthonormalize();
    ExpectVector(m.Row(0), 1, 0, 0);
    ExpectVector(m.Row(1), 0, 1, 0);
    ExpectVector(m.Row(2), 0, 0, 1);
    ExpectVector(m.Translation(), 1, 2, 3);
}

TEST(Matrix4, LookAt) {
    Matrix4 m = LookAtMatrix({0, 0, 0}, {0, 0, 10}, {0, -1, 0});
    ExpectIdentity(m);
    Matrix4 same = LookAtMatrix({1, 2, 3}, {1, 2, 3}, {0, -1, 0});
    for (int row = 0; row < 3; ++row) ExpectVector(same.Row(row), 0, 0, 0);
    // The view direction (0, 1, 0) and the given (0, -1, 0) lie on one line, so their cross
    // product is zero: rows 0 and 1 vanish while row 2 keeps the direction.
    Matrix4 parallel = LookAtMatrix({0, 0, 0}, {0, 5, 0}, {0, -1, 0});
    ExpectVector(parallel.Row(0), 0, 0, 0);
    ExpectVector(parallel.Row(1), 0, 0, 0);
    ExpectVector(parallel.Row(2), 0, 1, 0);
    ExpectVector(parallel.Translation(), 0, 0, 0);
}

TEST(InvSqrt, TableValues) {
    struct Case {
        float in, out, tolerance;
    } cases[] = {
        {1.0f, 0.99988f, 1e-5f},
        {4.0f, 0.49994f, 1e-5f},
        {2.0f, 0.70703f, 1e-5f},
        {100.0f, 0.09999f, 2e-5f},
    };
    // The narrow tolerance pins the approximation itself: an exact 1.0 in the first case would be
    // off by 0.00012 and fail.
    for (const Case& c : cases) EXPECT_NEAR(FastInverseSqrt(c.in), c.out, c.tolerance) << c.in;
    EXPECT_LT(FastInverseSqrt(1.0f), 1.0f);
    EXPECT_GT(FastInverseSqrt(1.0f), 0.99f) << "never 0.5";
    // About 12 bits over a wide range.
    for (float v = 1e-3f; v < 1e7f; v *= 1.37f) {
        // Dividing by the exact value makes the tolerance relative. Near 1e7 the result is only
        // about 3e-4, so an absolute 5e-4 would accept even zero.
        float exact = 1.0f / std::sqrt(v);
        EXPECT_NEAR(FastInverseSqrt(v) / exact, 1.0f, 5e-4f) << v;
    }
}

}  // namespace
