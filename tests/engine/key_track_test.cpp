#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/key_track.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;

KeyTrack* ScalarTrack(std::initializer_list<std::pair<int, float>> keys, float tension = 0, float continuity = 0,
                      float bias = 0, float easeTo = 0, float easeFrom = 0) {
    auto* track = new KeyTrack(new ScalarKey);
    for (auto [frame, value] : keys) {
        auto* k = new ScalarKey;
        k->value = value;
        k->tension = tension;
        k->continuity = continuity;
        k->bias = bias;
        k->easeTo = easeTo;
        k->easeFrom = easeFrom;
        track->Insert(k, frame);
    }
    return track;
}

float ValueAt(KeyTrack* track, float time) {
    EXPECT_TRUE(track->Evaluate(time));
    return static_cast<ScalarKey*>(track->resultKey)->value;
}

TEST(KeyTrack, InsertKeepsFrameOrderAndRefusesNegativeFrames) {
    KeyTrack track(new ScalarKey);
    auto* a = new ScalarKey;
    auto* b = new ScalarKey;
    auto* c = new ScalarKey;
    EXPECT_TRUE(track.Insert(a, 5));
    EXPECT_TRUE(track.Insert(b, 0));
    EXPECT_TRUE(track.Insert(c, 5));
    EXPECT_EQ(track.firstKey, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->next, c) << "after keys of the same frame";
    EXPECT_EQ(track.lastKey, c);
    EXPECT_EQ(c->prev, a);
    EXPECT_EQ(a->track, &track);
    auto* refused = new ScalarKey;
    EXPECT_FALSE(track.Insert(refused, -1));
    delete refused;
    EXPECT_FALSE(track.Insert(nullptr, 3));
    EXPECT_EQ(track.KeyCount(), 3);

    KeyTrack empty(new ScalarKey);
    EXPECT_FALSE(empty.Evaluate(0));
    KeyTrack noResult(nullptr);
    EXPECT_FALSE(noResult.Evaluate(0));
}

TEST(KeyTrack, EndsAndSingleKeys) {
    struct Params {
        float t, c, b, easeTo, easeFrom;
    } params[] = {{0, 0, 0, 0, 0}, {0.5f, -0.3f, 0.8f, 0.4f, 0.9f}, {-1, 1, -1, 1, 1}};
    for (const Params& p : params) {
        std::unique_ptr<KeyTrack> track(ScalarTrack({{0, 3.0f}, {10, 7.0f}, {20, -2.0f}}, p.t, p.c, p.b, p.easeTo, p.easeFrom));
        EXPECT_EQ(ValueAt(track.get(), 0), 3.0f) << "exactly the first key";
        EXPECT_EQ(ValueAt(track.get(), 10), 7.0f);
        EXPECT_EQ(ValueAt(track.get(), 25), -2.0f) << "past the last key";
        EXPECT_EQ(ValueAt(track.get(), -4), 3.0f) << "before the first key";
    }
    std::unique_ptr<KeyTrack> one(ScalarTrack({{7, 1.5f}}));
    EXPECT_EQ(ValueAt(one.get(), 0), 1.5f);
    EXPECT_EQ(ValueAt(one.get(), 100), 1.5f);
}

TEST(KeyTrack, SplineBetweenKeys) {
    // Equally spaced keys on a line: the default spline stays on the line.
    std::unique_ptr<KeyTrack> line(ScalarTrack({{0, 0}, {10, 10}, {20, 20}, {30, 30}}));
    EXPECT_NEAR(ValueAt(line.get(), 15), 15, 1e-4f);
    EXPECT_NEAR(ValueAt(line.get(), 12), 12, 1e-4f);
    // Halves round to even frames: 14.5 picks the segment 10-20 from frame 14.
    EXPECT_NEAR(ValueAt(line.get(), 14.5f), 14.5f, 1e-4f);

    // Two keys: the end tangents are one third of the span (frame spacing 2 and 0).
    std::unique_ptr<KeyTrack> two(ScalarTrack({{0, 0}, {10, 1}}));
    // h1 0 + h2 1 + h3 out(0) + h4 in(1) at u = 0.5; out = in = 1 for two keys.
    float u = 0.5f;
    float expected = (3 * u * u - 2 * u * u * u) + (u * u * u - 2 * u * u + u) * 1 + (u * u * u - u * u) * 1;
    EXPECT_NEAR(ValueAt(two.get(), 5), expected, 1e-5f);

    // Full tension flattens the tangents: a smooth step.
    std::unique_ptr<KeyTrack> tense(ScalarTrack({{0, 0}, {10, 1}}, 1));
    EXPECT_NEAR(ValueAt(tense.get(), 5), 0.5f, 1e-6f);
    EXPECT_NEAR(ValueAt(tense.get(), 2.5f), 3 * 0.0625f - 2 * 0.015625f, 1e-6f);
}

// The segment is picked from the rounded frame: within half a frame before a key the time
// lies before the segment's start, and the value stays that key's, never an infinity from
// an ease-from of 0.
TEST(KeyTrack, HalfAFrameBeforeAKey) {
    struct Params {
        float t, c, b, easeTo, easeFrom;
    } params[] = {{0, 0, 0, 0.5f, 0}, {0, 0, 0, 0.3f, 0.2f}, {0.4f, -0.5f, 0.3f, 1, 0}};
    for (const Params& p : params) {
        SCOPED_TRACE(::testing::Message() << "ease to " << p.easeTo << ", from " << p.easeFrom);
        std::unique_ptr<KeyTrack> track(ScalarTrack({{0, 3.0f}, {10, 7.0f}, {20, -2.0f}}, p.t, p.c, p.b, p.easeTo, p.easeFrom));
        EXPECT_EQ(ValueAt(track.get(), 9.6f), 7.0f);
        EXPECT_EQ(ValueAt(track.get(), 9.5f), 7.0f) << "9.5 rounds to frame 10";
        for (float time = -1; time <= 21; time += 0.125f) {
            float v = ValueAt(track.get(), time);
            EXPECT_TRUE(std::isfinite(v)) << time;
            EXPECT_LT(std::fabs(v), 20) << time;
        }
        KeyTrack turns(new RotationKey);
        for (int i = 0; i < 3; ++i) {
            auto* k = new RotationKey;
            k->rotation.SetAxisAngle({0, 1, 0}, float(i) * pi / 4);
            k->easeTo = p.easeTo;
            k->easeFrom = p.easeFrom;
            turns.Insert(k, i * 10);
        }
        ASSERT_TRUE(turns.Evaluate(9.75f));
        const Quaternion& q = static_cast<RotationKey*>(turns.resultKey)->rotation;
        EXPECT_NEAR(q.y, std::sin(pi / 8), 1e-5f) << "the key at frame 10";
        EXPECT_NEAR(q.w, std::cos(pi / 8), 1e-5f);
    }
}

TEST(KeyTrack, PositionKeys) {
    KeyTrack track(new PositionKey);
    const Vector3 values[] = {{0, 0, 0}, {10, 20, -10}, {20, 40, -20}};
    for (int i = 0; i < 3; ++i) {
        auto* k = new PositionKey;
        k->value = values[i];
        track.Insert(k, i * 10);
    }
    ASSERT_TRUE(track.Evaluate(5));
    Vector3 v = static_cast<PositionKey*>(track.resultKey)->value;
    // With two segments the first key's out tangent differs from the line; the point lies
    // on the line all the same, since all keys do.
    EXPECT_NEAR(v.y, 2 * v.x, 1e-4f);
    EXPECT_NEAR(v.z, -v.x, 1e-4f);
    EXPECT_GT(v.x, 0);
    EXPECT_LT(v.x, 10);
}

TEST(EaseTime, Remapping) {
    EXPECT_FLOAT_EQ(EaseTime(0, 0, 0.3f), 0.3f);
    // 0.6 and 0.6 are scaled to 0.5 each: k = 1.
    EXPECT_FLOAT_EQ(EaseTime(0.6f, 0.6f, 0.25f), 0.25f * 0.25f / 0.5f);
    EXPECT_FLOAT_EQ(EaseTime(0.6f, 0.6f, 0.75f), 1 - 0.25f * 0.25f / 0.5f);
    // Ease from only: k = 1 / (2 - 0.4).
    float k = 1 / 1.6f;
    EXPECT_FLOAT_EQ(EaseTime(0.4f, 0, 0.2f), k * 0.04f / 0.4f);
    EXPECT_FLOAT_EQ(EaseTime(0.4f, 0, 0.7f), k * (1.4f - 0.4f));
    EXPECT_FLOAT_EQ(EaseTime(0.4f, 0, 0), 0);
}

TEST(Quaternion, Basics) {
    Quaternion q;
    q.SetAxisAngle({0, 0, 1}, pi / 2);
    Matrix4 m;
    q.ToMatrix(m);
    Vector3 turned = Vector3(1, 0, 0).Transformed(m);
    EXPECT_NEAR(turned.x, 0, 1e-6f);
    EXPECT_NEAR(std::fabs(turned.y), 1, 1e-6f);

    Quaternion product;
    q.Multiply(product, q);
    EXPECT_NEAR(product.w, 0, 1e-6f);
    EXPECT_NEAR(product.z, 1, 1e-6f) << "two quarter turns";

    Quaternion inverse = q;
    inverse.Invert();
    q.Multiply(product, inverse);
    EXPECT_NEAR(product.w, 1, 1e-6f);

    Quaternion zero(0, 0, 0, 0);
    EXPECT_EQ(zero.Length(), 1.0f);
    zero.Invert();
    EXPECT_EQ(zero.w, 0.0f);
    zero.ToMatrix(m);
    EXPECT_EQ(m[0], 1.0f);

    Quaternion tiny(0.00001f, 0, 0, 5);
    tiny.Exp();
    EXPECT_EQ(tiny.x, 0.00001f) << "shorter than 0.0001: unchanged";
    EXPECT_FLOAT_EQ(tiny.w, std::cos(0.00001f));

    Quaternion a, b;
    a.SetAxisAngle({0, 1, 0}, 0.3f);
    b.SetAxisAngle({0, 1, 0}, 0.9f);
    Quaternion log = a;
    log.LogRatio(b);
    EXPECT_NEAR(log.y, 0.3f, 1e-5f) << "half the angle between them";
    EXPECT_EQ(log.w, 0.0f);
}

TEST(Quaternion, SlerpAndSquad) {
    Quaternion a, b, out;
    a.SetAxisAngle({0, 0, 1}, 0);
    b.SetAxisAngle({0, 0, 1}, pi / 2);
    Quaternion::Slerp(out, a, b, 0.5f, 0);
    EXPECT_NEAR(out.z, std::sin(pi / 8), 1e-6f);
    EXPECT_NEAR(out.w, std::cos(pi / 8), 1e-6f);
    // The shorter way: -b is the same rotation, and the same halfway one comes out.
    Quaternion::Slerp(out, a, b.Negated(), 0.5f, 0);
    EXPECT_NEAR(out.z, std::sin(pi / 8), 1e-6f);
    EXPECT_NEAR(out.w, std::cos(pi / 8), 1e-6f);
    // Identical quaternions: linear weights, no division by a zero sine.
    Quaternion::Slerp(out, b, b, 0.3f, 0);
    EXPECT_FLOAT_EQ(out.z, b.z);
    EXPECT_FALSE(std::isnan(out.w));
    Quaternion::Squad(out, a, a, b, b, 0.5f);
    EXPECT_FALSE(std::isnan(out.z));
}

TEST(KeyTrack, RotationKeysTurnBetweenKeys) {
    KeyTrack track(new RotationKey);
    for (int i = 0; i < 3; ++i) {
        auto* k = new RotationKey;
        k->rotation.SetAxisAngle({0, 1, 0}, float(i) * pi / 4);
        track.Insert(k, i * 10);
    }
    ASSERT_TRUE(track.Evaluate(0));
    EXPECT_FLOAT_EQ(static_cast<RotationKey*>(track.resultKey)->rotation.w, 1.0f);
    ASSERT_TRUE(track.Evaluate(5));
    Quaternion q = static_cast<RotationKey*>(track.resultKey)->rotation;
    // Keys about one axis: the result turns about the same axis, between the two keys,
    // and stays a unit quaternion.
    float angle = 2 * std::atan2(q.y, q.w);
    EXPECT_GT(angle, 0.0f);
    EXPECT_LT(angle, pi / 4);
    EXPECT_NEAR(q.x, 0, 1e-6f);
    EXPECT_NEAR(q.z, 0, 1e-6f);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    // Squad with the inner quaternions of the current key, as built: the first segment's
    // halfway point lies at a sixteenth of a turn.
    EXPECT_NEAR(angle, pi / 16, 1e-4f);
    // Frames at the keys give the keys exactly.
    ASSERT_TRUE(track.Evaluate(10));
    EXPECT_NEAR(static_cast<RotationKey*>(track.resultKey)->rotation.y, std::sin(pi / 8), 1e-6f);
    ASSERT_TRUE(track.Evaluate(30));
    EXPECT_NEAR(static_cast<RotationKey*>(track.resultKey)->rotation.y, std::sin(pi / 4), 1e-6f);
}

}  // namespace
