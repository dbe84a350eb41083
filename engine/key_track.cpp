/*
 * Keeps keys in a doubly linked list sorted by frame and evaluates them by handing neighbouring
 * keys to the result key's virtual Interpolate, which stores the value in the result key itself.
 * Positions and scalars share the tangent and Hermite code, while rotations go through inner
 * quaternions. Tangents are worked out again on each evaluation, so changed keys take effect at
 * the next call. Interpolate casts its neighbours unchecked, so a track's keys and its result key
 * must be of one class.
 */
#include "engine/key_track.h"

#include <algorithm>
#include <cmath>

KeyTrack::KeyTrack(TrackKey* result) : resultKey(result) {
    if (resultKey) resultKey->track = this;
}

KeyTrack::~KeyTrack() {
    for (TrackKey* k = firstKey; k;) {
        TrackKey* next = k->next;
        delete k;
        k = next;
    }
    delete resultKey;
}

bool KeyTrack::Insert(TrackKey* key, int32_t frame) {
    if (!key || frame < 0) return false;
    key->frame = frame;
    key->track = this;
    // Keys usually arrive in order, so the search starts from the end.
    TrackKey* after = lastKey;
    while (after && after->frame > frame) after = after->prev;
    // A null `after` means the key belongs at the front. In an empty list firstKey is null as
    // well, so the key becomes both first and last.
    key->prev = after;
    key->next = after ? after->next : firstKey;
    if (key->next)
        key->next->prev = key;
    else
        lastKey = key;
    if (after)
        after->next = key;
    else
        firstKey = key;
    return true;
}

int32_t KeyTrack::KeyCount() const {
    int32_t count = 0;
    for (const TrackKey* k = firstKey; k; k = k->next) ++count;
    return count;
}

bool KeyTrack::Evaluate(float time) {
    if (!resultKey || !firstKey) return false;
    double f = std::nearbyint(double(time));  // halves to even
    // From the last key on, its value is held. Passing one key in every place is the sign for
    // Interpolate to copy it.
    if (f >= double(lastKey->frame) || firstKey == lastKey) {
        resultKey->Interpolate(lastKey, lastKey, lastKey, lastKey, 0);
        return true;
    }
    TrackKey* next = firstKey;
    while (next && double(next->frame) <= f) next = next->next;
    if (!next) next = lastKey;
    // Before the first key, `next` is that key and has no predecessor, so all four pointers are
    // the same and the first value is held.
    TrackKey* current = next->prev ? next->prev : firstKey;
    TrackKey* previous = current->prev ? current->prev : firstKey;
    TrackKey* k0 = previous->prev ? previous->prev : firstKey;
    float span = float(next->frame - current->frame);
    // With keys at 0, 10 and 20, time 9.7 rounds to 10 and selects the segment from 10 to 20,
    // where t is -0.03 before the clamp.
    float t = span != 0 ? (time - float(current->frame)) / span : 0;
    // The segment comes from the rounded frame, t from the time itself: within half a frame
    // before a key t would fall below 0, where the ease divides by an ease-from of 0.
    t = std::clamp(t, 0.0f, 1.0f);
    resultKey->Interpolate(k0, previous, current, next, t);
    return true;
}

float EaseTime(float a, float b, float t) {
    float sum = a + b;
    if (sum == 0) return t;
    // Ease shares that overlap are shrunk to meet exactly: 0.9 and 0.6 become 0.6 and 0.4.
    if (sum > 1) {
        a /= sum;
        b /= sum;
    }
    // The slope that makes the speeding-up, steady and slowing parts join. With a and b both 0.25,
    // k is 2/3, and the first two parts both give 1/6 at t = 0.25.
    float k = 1 / (2 - a - b);
    // For t from 0 up, this division is reached only when a is above 0.
    if (t < a) return k * t * t / a;
    if (t < 1 - b) return k * (2 * t - a);
    return 1 - k * (1 - t) * (1 - t) / b;
}

namespace {
struct Spacing {
    float adjIn, adjOut;
};

// The frame-spacing factors of a key between its neighbours, with its continuity.
Spacing SpacingOf(const TrackKey* p, const TrackKey* k, const TrackKey* n) {
    float span = float(n->frame - p->frame);
    // Keys at frames 0, 10 and 40 give 0.5 and 1.5. At the first key, where p is k, the factors
    // are 0 and 2. A continuity of 1 or -1 turns both into 1 below.
    float rIn = span != 0 ? 2 * float(k->frame - p->frame) / span : 1;
    float rOut = span != 0 ? 2 * float(n->frame - k->frame) / span : 1;
    float c = std::fabs(k->continuity);
    return {c + rIn - c * rIn, c + rOut - c * rOut};
}

// With tension, continuity and bias at 0, both tangents are the mean of the two differences, times
// the spacing: values 0, 4 and 10 give 5. Tension 1 makes both zero, and a continuity other than 0
// makes them differ.
template <class Value> void Tangents(const TrackKey* p, const TrackKey* k, const TrackKey* n, const Value& pv,
                                     const Value& kv, const Value& nv, Value& in, Value& out) {
    Spacing s = SpacingOf(p, k, n);
    float T = k->tension, C = k->continuity, B = k->bias;
    Value dIn = kv - pv, dOut = nv - kv;
    in = (dOut * ((1 - T) * (1 + C) * (1 - B) / 2) + dIn * ((1 - T) * (1 - C) * (1 + B) / 2)) * s.adjIn;
    out = (dOut * ((1 - T) * (1 - C) * (1 - B) / 2) + dIn * ((1 - T) * (1 + C) * (1 + B) / 2)) * s.adjOut;
}

// Vector3 arithmetic for the shared spline code.
struct V {
    Vector3 v;
    V operator-(const V& o) const { return {v.Minus(o.v)}; }
    V operator+(const V& o) const { return {v.Plus(o.v)}; }
    V operator*(float s) const { return {v.Scaled(s)}; }
};

struct Hermite {
    float h1, h2, h3, h4;
};

// At u = 0 the weights are 1, 0, 0, 0 and at u = 1 they are 0, 1, 0, 0, so the curve passes
// through both keys whatever the tangents.
Hermite Basis(float u) {
    float u2 = u * u, u3 = u2 * u;
    return {2 * u3 - 3 * u2 + 1, 3 * u2 - 2 * u3, u3 - 2 * u2 + u, u3 - u2};
}
}  // namespace

void PositionKey::Interpolate(TrackKey*, TrackKey* k1, TrackKey* k2, TrackKey* k3, float t) {
    auto* p = static_cast<PositionKey*>(k1);
    auto* k = static_cast<PositionKey*>(k2);
    auto* n = static_cast<PositionKey*>(k3);
    if (p == k && k == n) {
        value = k->value;
        return;
    }
    // The last key stands in as its own successor. Its outgoing difference is then zero and its
    // incoming spacing 2, so with default parameters its tangent is the whole last difference.
    auto* after = static_cast<PositionKey*>(n->next ? n->next : n);
    V in, out;
    Tangents(p, k, n, V{p->value}, V{k->value}, V{n->value}, in, out);
    // Writes to the keys themselves, so evaluating a track isn't read-only. The segment uses just
    // the outgoing tangent of k and the incoming one of n.
    k->inTangent = in.v;
    k->outTangent = out.v;
    Tangents(k, n, after, V{k->value}, V{n->value}, V{after->value}, in, out);
    n->inTangent = in.v;
    n->outTangent = out.v;
    Hermite h = Basis(EaseTime(k->easeFrom, n->easeTo, t));
    value = k->value.Scaled(h.h1)
                .Plus(n->value.Scaled(h.h2))
                .Plus(k->outTangent.Scaled(h.h3))
                .Plus(n->inTangent.Scaled(h.h4));
}

void ScalarKey::Interpolate(TrackKey*, TrackKey* k1, TrackKey* k2, TrackKey* k3, float t) {
    auto* p = static_cast<ScalarKey*>(k1);
    auto* k = static_cast<ScalarKey*>(k2);
    auto* n = static_cast<ScalarKey*>(k3);
    if (p == k && k == n) {
        value = k->value;
        return;
    }
    auto* after = static_cast<ScalarKey*>(n->next ? n->next : n);
    Tangents(p, k, n, p->value, k->value, n->value, k->inTangent, k->outTangent);
    Tangents(k, n, after, k->value, n->value, after->value, n->inTangent, n->outTangent);
    Hermite h = Basis(EaseTime(k->easeFrom, n->easeTo, t));
    value = h.h1 * k->value + h.h2 * n->value + h.h3 * k->outTangent + h.h4 * n->inTangent;
}

void RotationKey::ComputeInnerQuads(const RotationKey* p, const RotationKey* k, const RotationKey* n) {
    Quaternion previous = p->rotation;
    // A quaternion and its negative are the same rotation; taking the sign nearer to k keeps the
    // logarithm on the shorter arc.
    if (previous.CosAngle(k->rotation) < 0) previous = previous.Negated();
    Quaternion a = previous;
    a.LogRatio(k->rotation);
    Quaternion following = n->rotation;
    if (following.CosAngle(k->rotation) < 0) following = following.Negated();
    Quaternion b = following;
    b.LogRatio(k->rotation);

    Spacing s = SpacingOf(p, k, n);
    float T = k->tension, C = k->continuity, B = k->bias;
    const float A[4] = {a.x, a.y, a.z, a.w};
    const float Bq[4] = {b.x, b.y, b.z, b.w};
    float X[4], Y[4];
    // With even spacing and tension, continuity and bias at 0, X and Y both come to (A - Bq) / 4.
    for (int i = 0; i < 4; ++i) {
        X[i] = 0.5f * ((1 + C) * (1 - T) * (1 + B) / 2 * s.adjOut * A[i] +
                       ((1 - T) * (1 - C) * (1 - B) / 2 * s.adjOut - 1) * Bq[i]);
        Y[i] = 0.5f * ((1 - (1 - T) * (1 - C) * (1 + B) / 2 * s.adjIn) * A[i] -
                       (1 + C) * (1 - T) * (1 - B) / 2 * s.adjIn * Bq[i]);
    }
    Quaternion x(X[0], X[1], X[2], X[3]), y(Y[0], Y[1], Y[2], Y[3]);
    x.Exp();
    y.Exp();
    // The products go into this result key, leaving the track's own keys untouched.
    k->rotation.Multiply(innerA, x);
    k->rotation.Multiply(innerB, y);
}

void RotationKey::Interpolate(TrackKey*, TrackKey* k1, TrackKey* k2, TrackKey* k3, float t) {
    auto* p = static_cast<RotationKey*>(k1);
    auto* k = static_cast<RotationKey*>(k2);
    auto* n = static_cast<RotationKey*>(k3);
    if (p == k && k == n) {
        rotation = k->rotation;
        return;
    }
    float u = EaseTime(k->easeFrom, n->easeTo, t);
    // Must come before Squad, which reads the innerA and innerB set here.
    ComputeInnerQuads(p, k, n);
    Quaternion::Squad(rotation, k->rotation, innerA, innerB, n->rotation, u);
}
