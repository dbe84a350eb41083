// Octree division of large mesh objects, so that the scene walk can cull parts of a level
// by their bounding spheres. A split stands only when it really separates the geometry.
#pragma once
#include <cstdint>

#include "engine/vector.h"

class MeshObject;
class ObjectSet;
class Polygon;
class SceneNode;

// One octant of a split. Eight make a split, indexed x fastest: ix + 2 iy + 4 iz.
struct DivisionCell {
    uint32_t flags = 0;
    Vector3 boxMin;
    Vector3 boxMax;
    float radius = 0;
};

// Limits below this are raised to it.
constexpr int32_t DIVISION_MIN_LIMIT = 8;

// Re-centres every mesh object of the set on its own box and splits those with more
// polygons than the limit.
void DivideObjectSetMeshes(ObjectSet* set, int32_t limit);
// The same over mesh objects in the order given (the set's order).
void DivideMeshObjects(MeshObject* const* objects, int32_t count, int32_t limit);
// Splits one mesh object into up to eight children hung under `parent`. True when the
// split stands: the object is then detached (not deleted: the children's polygons share its
// texture coordinates) and children above the limit are split again (a child that is
// divided itself is deleted, its children keep the object's coordinates). False when it is
// thrown away and the object stays as it was; also without a parent, which would leave
// the children nowhere.
bool DivideMeshObject(MeshObject* object, SceneNode* parent, int32_t limit);

// Moves the mesh so its box centre is at the origin and the object's position the other
// way (through `rotation`), so the geometry stays where it was; then the object's Update.
void RecentreMeshObject(MeshObject* object, const class Matrix4& rotation);

// The mean of the polygon's corner positions.
Vector3 GetPolygonCentroid(const Polygon& polygon);
// min <= point < max on all three axes.
bool IsPointInCell(const DivisionCell& cell, const Vector3& point);
// a / size and b / size agree within 0.05 in every component.
bool BoxCornersMatch(const Vector3& a, const Vector3& b, float size);
