#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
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
        std::unique_ptr<KeyTrack> track(
            ScalarTrack({{0, 3.0f}, {10, 7.0f}, {20, -2.0f}}, p.t, p.c, p.b, p.easeTo, p.easeFrom));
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
        std::unique_ptr<KeyTrack> track(
            ScalarTrack({{0, 3.0f}, {10, 7.0f}, {20, -2.0f}}, p.t, p.c, p.b, p.easeTo, p.easeFrom));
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

// The track's rules evaluated here on their own, for scalar keys: the segment from the time
// rounded half to even, Kochanek-Bartels tangents with the frame-spacing factors, the ease
// of the segment's keys, the Hermite basis.
struct RefKey {
    int frame;
    float value, tension, continuity, bias, easeTo, easeFrom;
};

double RefEase(double a, double b, double t) {
    if (a + b == 0) return t;
    if (a + b > 1) {
        double s = a + b;
        a /= s;
        b /= s;
    }
    double k = 1 / (2 - a - b);
    if (t < a) return k * t * t / a;
    if (t < 1 - b) return k * (2 * t - a);
    return 1 - k * (1 - t) * (1 - t) / b;
}

void RefTangents(const RefKey& p, const RefKey& k, const RefKey& n, double& in, double& out) {
    double span = n.frame - p.frame;
    double rIn = span != 0 ? 2.0 * (k.frame - p.frame) / span : 1,
           rOut = span != 0 ? 2.0 * (n.frame - k.frame) / span : 1;
    double c = std::fabs(k.continuity), T = k.tension, C = k.continuity, B = k.bias;
    double adjIn = c + rIn - c * rIn, adjOut = c + rOut - c * rOut;
    double dIn = k.value - p.value, dOut = n.value - k.value;
    in = adjIn * ((1 - T) * (1 + C) * (1 - B) / 2 * dOut + (1 - T) * (1 - C) * (1 + B) / 2 * dIn);
    out = adjOut * ((1 - T) * (1 - C) * (1 - B) / 2 * dOut + (1 - T) * (1 + C) * (1 + B) / 2 * dIn);
}

double RefValue(const std::vector<RefKey>& keys, double time) {
    double f = std::nearbyint(time);
    const size_t last = keys.size() - 1;
    if (f >= keys[last].frame || last == 0) return keys[last].value;
    size_t next = 0;
    while (next <= last && keys[next].frame <= f) ++next;
    if (next > last) next = last;
    size_t current = next > 0 ? next - 1 : 0, previous = current > 0 ? current - 1 : 0;
    if (previous == current && current == next) return keys[current].value;
    const RefKey &P = keys[previous], &K = keys[current], &N = keys[next], &A = keys[std::min(next + 1, last)];
    double t = std::clamp((time - K.frame) / double(N.frame - K.frame), 0.0, 1.0);
    double kIn, kOut, nIn, nOut;
    RefTangents(P, K, N, kIn, kOut);
    RefTangents(K, N, A, nIn, nOut);
    double u = RefEase(K.easeFrom, N.easeTo, t), u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * K.value + (3 * u2 - 2 * u3) * N.value + (u3 - 2 * u2 + u) * kOut + (u3 - u2) * nIn;
}

TEST(KeyTrack, AgreesWithTheSplineRules) {
    const std::vector<std::vector<RefKey>> tracks = {
        // Uneven spacing with a key at an odd frame: 10.5 rounds to 10, in the first segment.
        {{0, 0, 0, 0, 0, 0, 0}, {11, 11, 0, 0, 0, 0, 0}, {20, 20, 0, 0, 0, 0, 0}},
        {{0, 2, 0, 0.5f, 0, 0, 0},
         {10, 9, 0.2f, -0.7f, 0.4f, 0, 0},
         {17, -3, 0, 0.6f, -0.5f, 0, 0},
         {30, 4, 0, -0.3f, 0, 0, 0}},
        // Ease from and to that differ per key, so the pair each segment uses shows.
        {{0, 0, 0, 0, 0, 0, 0.4f},
         {10, 5, 0, 0, 0, 0.3f, 0.1f},
         {25, -5, 0, 0.2f, 0, 0.7f, 0.2f},
         {31, 1, 0, 0, 0, 0.5f, 0}},
    };
    for (size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "track " << i);
        KeyTrack track(new ScalarKey);
        for (const RefKey& r : tracks[i]) {
            auto* k = new ScalarKey;
            k->value = r.value;
            k->tension = r.tension;
            k->continuity = r.continuity;
            k->bias = r.bias;
            k->easeTo = r.easeTo;
            k->easeFrom = r.easeFrom;
            track.Insert(k, r.frame);
        }
        for (float time = -2; time <= 33; time += 0.25f) {
            float want = float(RefValue(tracks[i], time));
            EXPECT_NEAR(ValueAt(&track, time), want, 1e-4f * (1 + std::fabs(want))) << "at " << time;
        }
    }
}

// Rotations past the first segment use both neighbours: evenly spaced, even turns about one
// axis give the halfway angle halfway through the middle segment only when the inner
// quaternions take the logarithms the right way round.
TEST(KeyTrack, RotationMiddleSegmentIsEven) {
    KeyTrack track(new RotationKey);
    for (int i = 0; i < 4; ++i) {
        auto* k = new RotationKey;
        k->rotation.SetAxisAngle({0, 1, 0}, float(i) * pi / 4);
        track.Insert(k, i * 10);
    }
    for (auto [time, angle] : {std::pair{15.0f, 3 * pi / 8}, {20.0f, pi / 2}, {10.0f, pi / 4}}) {
        ASSERT_TRUE(track.Evaluate(time));
        const Quaternion& q = static_cast<RotationKey*>(track.resultKey)->rotation;
        EXPECT_NEAR(2 * std::atan2(q.y, q.w), angle, 1e-4f) << "at " << time;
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
