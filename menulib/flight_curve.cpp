/*
 * Evaluates menu flight paths as cubic Hermite curves from shared powers of t, so SetCurveBasis
 * must run before EvalFlight.
 */
#include "menulib/flight_curve.h"

#include "engine/timer.h"

float curve_basis[3] = {0, 0, 0};

float EvalHermite(const float* basis, float p0, float p1, float p2, float p3) {
    float t1 = p2 - p0, t2 = p3 - p1;
    return (3 * p2 - 3 * p1 - 2 * t1 - t2) * basis[1] + (2 * p1 - 2 * p2 + t1 + t2) * basis[2] + t1 * basis[0] + p1;
}

void SetCurveBasis(float t) {
    curve_basis[0] = t;
    curve_basis[1] = t * t;
    curve_basis[2] = t * t * t;
}

void SetFlightPoints(Vector3 points[4], const Vector3& from, const Vector3& to) {
    // The outer points only shape the tangents: flying from x 0 to 100, the start tangent is 100 +
    // 400 = 500 and the end tangent is -300 - 0 = -300.
    points[0] = {from.x - 400, from.y - 100, from.z};
    points[1] = from;
    points[2] = to;
    points[3] = {to.x - 400, to.y, to.z};
}

void EvalFlight(const Vector3 p[4], float* x, float* y) {
    *x = EvalHermite(curve_basis, p[0].x, p[1].x, p[2].x, p[3].x);
    *y = EvalHermite(curve_basis, p[0].y, p[1].y, p[2].y, p[3].y);
}

int32_t MenuNow() { return int32_t(uint32_t(hires_timer.GetMilliseconds())); }
