// Baked vertex lighting: a level is lit once when it loads and the result is kept in its
// vertex colours, so that it is drawn without scene lights.
#pragma once
#include <cstdint>

#include "engine/vector.h"

class LightNode;
class MeshObject;
class ObjectSet;
class Scene;

// Shadow tests of the current bake. Past the budget every further vertex counts as
// shadowed, which bounds the work on large levels.
extern int32_t prelight_test_count;
constexpr int32_t PRELIGHT_TEST_BUDGET = 200000;

// True when something of the scene's render list lies on the ray from the vertex toward the
// light (also beyond the light: the ray has no length).
bool IsShadowed(Scene* scene, const Vector3& lightPosition, const Vector3& vertexPosition);
// The light's contribution from a zero colour, each component limited to 1.0.
void ComputeClampedLight(Vector3& out, const LightNode& light, const Vector3& position, const Vector3& normal);
void ClampColour(Vector3& colour);

// Ambient base, the point light's diffuse term and the light colour once more where
// nothing blocks the way, into every vertex colour of every mesh object of the set. The
// objects lose their scene lights (light mask 0).
void PrelightObjectSet(ObjectSet* set, const Vector3& lightPosition, const Vector3& lightColour);
// A shadow test in place of IsShadowed, for a caller that searches the same objects faster;
// it counts prelight_test_count and keeps the budget itself.
using ShadowTest = bool (*)(void* context, const Vector3& lightPosition, const Vector3& vertexPosition);
// The same for a scene and its mesh objects in the order given (the set's order).
void PrelightMeshObjects(Scene* scene, MeshObject* const* objects, int32_t count, const Vector3& lightPosition,
                         const Vector3& lightColour, ShadowTest test = nullptr, void* context = nullptr);
