// The collision trace as first written, for the match's trace to be held against: every
// listed node's name compared, then its range cull, then every polygon of its mesh in order,
// with no index, no boxes and no reuse of anything from an earlier trace.
#pragma once
#include <cstdint>

#include "engine/ray.h"

// The same arguments and answer as TraceWorld. The polygons' normals of each mesh reached
// are made first where its positions changed since they were last made.
bool PlainTraceWorld(RayHit& hit, Ray& ray, float range, int32_t mode, const char* skipName);
