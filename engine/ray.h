// Ray casts against the mesh objects of a scene's render list: the engine's nearest-hit
// query, which the baked lighting uses for its shadow rays.
#pragma once
#include "engine/vector.h"

class MeshObject;
class Polygon;
class Scene;

struct Ray {
    Vector3 hit;  // written by a successful test
    Vector3 origin;
    Vector3 direction;  // unit length, or zero
};

struct Sphere {
    Vector3 centre;
    float radius = 0;
};

// The nearest hit of a trace; both null when cleared or when nothing was hit.
struct RayHit {
    void Clear() {
        object = nullptr;
        polygon = nullptr;
    }
    // Nearest hit among the NODE_MESH entries of the scene's render list; on success the
    // ray's hit point is the world-space point.
    bool Trace(Scene* scene, Ray& ray);
    // Whether anything is hit at all: stops at the first hit, which need not be the nearest.
    bool TraceAny(Scene* scene, Ray& ray);

    MeshObject* object = nullptr;
    Polygon* polygon = nullptr;
};

// Both write the hit point into the ray. From inside the sphere the exit point is taken.
bool IntersectRaySphere(Ray& ray, const Sphere& sphere);
// One-sided: only polygons that face the ray's origin count; a ray in the polygon's plane
// or meeting its back never hits. The hit point is judged inside every edge in the
// polygon's own plane; `edgeMargin` widens each edge by that much (of a unit normal), so
// that a ray through an edge or a vertex shared by neighbouring polygons cannot slip
// between them by rounding. The shadow rays use none.
bool IntersectRayPolygon(Ray& ray, const Polygon& polygon, float edgeMargin = 0);
// The ray in the space whose matrix into the world is the inverse of `toLocal`: the origin
// and a point one unit along, carried over, and the direction between them made unit length.
inline Ray RayIntoObject(const Ray& ray, const Matrix4& toLocal) {
    Ray local;
    local.origin = ray.origin.Transformed(toLocal);
    local.direction = ray.origin.Plus(ray.direction).Transformed(toLocal).Minus(local.origin);
    local.direction.Normalize();
    return local;
}
