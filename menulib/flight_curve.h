// The curve that menu letters, icons and pictures fly on, and the progress rule they share.
// A flight from `from` to `to` leaves moving right and up and arrives from the right.
#pragma once
#include <cstdint>

#include "engine/vector.h"

// t, t squared and t cubed; every flight evaluation writes them before it evaluates.
extern float curve_basis[3];

// One coordinate of the cubic Hermite curve through p1 (t = 0) and p2 (t = 1) with the
// tangents p2 - p0 and p3 - p1, at the powers of t in `basis`.
float EvalHermite(const float* basis, float p0, float p1, float p2, float p3);

void SetCurveBasis(float t);

// The four control points of a flight from `from` to `to`.
void SetFlightPoints(Vector3 points[4], const Vector3& from, const Vector3& to);

// (x, y) on the flight at the parameter already in `curve_basis`.
void EvalFlight(const Vector3 points[4], float* x, float* y);

// Milliseconds of `hires_timer`, the low 32 bits as every caller keeps them.
int32_t MenuNow();

// One frame of flight progress: each frame adds the whole time since the start, so a flight
// speeds up and its length follows the frame rate. Nothing before the start time.
inline void AdvanceFlight(float& progress, int32_t startTime, int32_t rate, int32_t now) {
    if (progress >= 0 && now - startTime > 0) progress += float(now - startTime) / float(rate);
}

// One frame of a fade-out begun at `fadeOutTime`: the fade falls over 1000 ms, then the
// item is back at rest with its flight forgotten. Icons and flying pictures share it.
template <typename Flier> void StepFadeOut(Flier& item, int32_t now) {
    if (item.fadeOutTime == 0 || now - item.fadeOutTime <= 0) return;
    item.fade = 1 - float(now - item.fadeOutTime) * 0.001f;
    if (now - item.fadeOutTime > 1000) {
        for (Vector3& p : item.path) p = {};
        item.fadeOutTime = 0;
        item.progress = -1;
        item.startTime = 0;
        item.fade = 1;
        item.flying = 0;
    }
}
