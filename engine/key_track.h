// Animated properties of model nodes: keys sorted by frame, evaluated into a result key
// with Kochanek-Bartels splines (tension, continuity, bias), the frame-spacing adjustment
// and ease-in/ease-out; rotations by squad between inner quaternions.
#pragma once
#include <cstdint>

#include "engine/quaternion.h"
#include "engine/vector.h"

class KeyTrack;

class TrackKey {
public:
    virtual ~TrackKey() = default;
    // Called on a track's result key: k1 previous, k2 current, k3 next (k0 is unused).
    virtual void Interpolate(TrackKey* k0, TrackKey* k1, TrackKey* k2, TrackKey* k3, float t) = 0;

    KeyTrack* track = nullptr;
    TrackKey* next = nullptr;
    TrackKey* prev = nullptr;
    int32_t frame = 0;
    float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

class PositionKey : public TrackKey {
public:
    void Interpolate(TrackKey* k0, TrackKey* k1, TrackKey* k2, TrackKey* k3, float t) override;

    Vector3 value;
    Vector3 inTangent, outTangent;  // work fields
};

class RotationKey : public TrackKey {
public:
    void Interpolate(TrackKey* k0, TrackKey* k1, TrackKey* k2, TrackKey* k3, float t) override;
    // innerA and innerB of this (result) key for the segment from `key` to `following`.
    void ComputeInnerQuads(const RotationKey* previous, const RotationKey* key, const RotationKey* following);

    Quaternion rotation;        // absolute
    Quaternion innerA, innerB;  // work fields of the result key
};

class ScalarKey : public TrackKey {
public:
    void Interpolate(TrackKey* k0, TrackKey* k1, TrackKey* k2, TrackKey* k3, float t) override;

    float value = 0;
    float inTangent = 0, outTangent = 0;
};

// The key list owns its keys and the result key.
class KeyTrack {
public:
    explicit KeyTrack(TrackKey* result);
    ~KeyTrack();
    KeyTrack(const KeyTrack&) = delete;
    KeyTrack& operator=(const KeyTrack&) = delete;

    // Links the key in after every key of a frame not greater than `frame`. Refuses a null
    // key and a negative frame (the key then stays the caller's).
    bool Insert(TrackKey* key, int32_t frame);
    // The value at `time` into the result key; false without a result key or keys.
    bool Evaluate(float time);
    int32_t KeyCount() const;

    TrackKey* firstKey = nullptr;
    TrackKey* lastKey = nullptr;
    TrackKey* resultKey = nullptr;
};

// The ease-in/ease-out remapping of a segment parameter.
float EaseTime(float easeFrom, float easeTo, float t);
