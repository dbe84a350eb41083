// The level's baked vertex lighting, as the engine's PrelightObjectSet computes it, with the
// shadow rays tested against a bounding-volume hierarchy of each object's polygons instead of
// every polygon: the hierarchy only passes over polygons a ray cannot reach, so every vertex
// gets the same colour, bit for bit, and the same shadow-test budget applies.
#pragma once
#include "engine/vector.h"

class ObjectSet;

void BakeLevelLighting(ObjectSet* set, const Vector3& lightPosition, const Vector3& lightColour);
