/*
 * Recentres mesh objects on their own boxes and breaks those with many polygons into smaller
 * objects by sorting the polygons into parts of the box. The calls run from the set to the object
 * list to the single object, whose children may be divided again. Children are built, attached,
 * welded and recentred first and only then judged, so a rejected split has to be undone. That
 * judgement reads the bounds stored in the nodes, so an object has to be recentred or updated
 * before it is divided.
 */
#include "engine/mesh_division.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/scene_node.h"

namespace {
constexpr int CELL_COUNT = 8;
// Cells exclude their upper faces, so without this margin a centroid lying exactly on the box's
// upper face would belong to no cell.
constexpr float BOX_WIDENING = 0.01f;
constexpr float UNHALVED_AXIS = 0.4f;  // of the longest axis
constexpr float KEEP_RATIO = 0.45f;
constexpr float CHILD_WELD_GRID = 0.00001f;

bool HasFirstCorner(const Mesh* mesh) {
    return mesh && mesh->vertexCount > 0 && mesh->polygonCount > 0 && mesh->polygons[0].cornerCount > 0 &&
           mesh->polygons[0].corners && mesh->polygons[0].corners[0];
}

float Axis(const Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
void SetAxis(Vector3& v, int axis, float value) { (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value; }
}  // namespace

Vector3 GetPolygonCentroid(const Polygon& polygon) {
    Vector3 sum;
    if (polygon.cornerCount < 1 || !polygon.corners) return sum;
    for (int32_t i = 0; i < polygon.cornerCount; ++i) sum = sum.Plus(polygon.corners[i]->position);
    return sum.Scaled(1.0f / float(polygon.cornerCount));
}

bool IsPointInCell(const DivisionCell& cell, const Vector3& p) {
    return cell.boxMin.x <= p.x && p.x < cell.boxMax.x && cell.boxMin.y <= p.y && p.y < cell.boxMax.y &&
           cell.boxMin.z <= p.z && p.z < cell.boxMax.z;
}

bool BoxCornersMatch(const Vector3& a, const Vector3& b, float size) {
    // Dividing by size makes the tolerance relative: with a size of 200, corners may differ by 10
    // units on each axis.
    return std::fabs(a.x / size - b.x / size) <= 0.05f && std::fabs(a.y / size - b.y / size) <= 0.05f &&
           std::fabs(a.z / size - b.z / size) <= 0.05f;
}

void RecentreMeshObject(MeshObject* object, const Matrix4& rotation) {
    if (!object || !HasFirstCorner(object->mesh)) return;
    Mesh& mesh = *object->mesh;
    // One corner is enough to show how far Centre shifts the mesh. If it goes from x = 10 to x =
    // -2, moved is -12, and with no rotation the object's position grows by 12 to make up for it.
    Vector3 before = mesh.polygons[0].corners[0]->position;
    mesh.Centre();
    Vector3 moved = mesh.polygons[0].corners[0]->position.Minus(before);
    object->position = object->position.Minus(moved.Transformed(rotation));
    object->Update();
}

bool DivideMeshObject(MeshObject* object, SceneNode* parent, int32_t limit) {
    if (!object || !object->mesh || !parent) return false;
    Mesh& mesh = *object->mesh;
    if (mesh.polygonCount < 1) return false;

    // The widened box stays in the mesh.
    const Vector3 widen(BOX_WIDENING, BOX_WIDENING, BOX_WIDENING);
    mesh.boundsMin = mesh.boundsMin.Minus(widen);
    mesh.boundsMax = mesh.boundsMax.Plus(widen);
    Vector3 extent = mesh.boundsMax.Minus(mesh.boundsMin);
    float longest = std::fmax(extent.x, std::fmax(extent.y, extent.z));

    // An axis much shorter than the longest is not halved; its index-1 cells lie beyond the
    // box and stay empty.
    float fraction[3];
    // With extents of 100, 30 and 60 the threshold is 40, so x and z are halved and y keeps its
    // full length.
    for (int a = 0; a < 3; ++a) fraction[a] = Axis(extent, a) < UNHALVED_AXIS * longest ? 1.0f : 0.5f;

    DivisionCell cells[CELL_COUNT];
    for (int c = 0; c < CELL_COUNT; ++c) {
        int index[3] = {c & 1, (c >> 1) & 1, (c >> 2) & 1};
        for (int a = 0; a < 3; ++a) {
            float low = Axis(mesh.boundsMin, a), e = Axis(extent, a), f = fraction[a];
            // With low = -50 and e = 100, a halved axis gives -50 to 0 and 0 to 50, while an
            // unhalved one gives -50 to 50 and 50 to 150. Neighbours compute the same shared
            // plane, so no gap opens between them.
            SetAxis(cells[c].boxMin, a, low + e * float(index[a]) * f);
            SetAxis(cells[c].boxMax, a, low + e * (float(index[a]) * f + f));
        }
        cells[c].radius = mesh.radius * 0.5f;
    }

    // Count pass: each polygon goes to the first cell that holds its centroid.
    std::vector<int8_t> cellOf(size_t(mesh.polygonCount), -1);
    int32_t polygonsIn[CELL_COUNT] = {}, verticesIn[CELL_COUNT] = {};
    int32_t placed = 0;
    for (int32_t p = 0; p < mesh.polygonCount; ++p) {
        Vector3 centroid = GetPolygonCentroid(mesh.polygons[p]);
        for (int c = 0; c < CELL_COUNT; ++c) {
            if (!IsPointInCell(cells[c], centroid)) continue;
            cellOf[size_t(p)] = int8_t(c);
            ++polygonsIn[c];
            // Corners are counted per polygon, not per distinct vertex, because the fill pass
            // gives each corner a vertex of its own: two triangles sharing an edge need six.
            verticesIn[c] += mesh.polygons[p].cornerCount;
            ++placed;
            break;
        }
    }
    if (placed != mesh.polygonCount) std::puts("WARNING! Polygon division mismatch! Likely corruption!");

    // Fill pass into exactly sized meshes.
    Mesh* cellMesh[CELL_COUNT] = {};
    int32_t nextPolygon[CELL_COUNT] = {}, nextVertex[CELL_COUNT] = {};
    bool allocated = true;
    for (int c = 0; c < CELL_COUNT; ++c) {
        if (polygonsIn[c] == 0) continue;
        cellMesh[c] = new Mesh(verticesIn[c], polygonsIn[c]);
        if (cellMesh[c]->vertexCount != verticesIn[c] || cellMesh[c]->polygonCount != polygonsIn[c]) allocated = false;
    }
    if (!allocated) {
        // Nothing is attached yet, so deleting the meshes is the whole undo; the entries of empty
        // cells are null.
        for (Mesh* m : cellMesh) delete m;
        return false;
    }
    for (int32_t p = 0; p < mesh.polygonCount; ++p) {
        int c = cellOf[size_t(p)];
        if (c < 0) continue;
        const Polygon& from = mesh.polygons[p];
        Mesh& into = *cellMesh[c];
        Polygon& to = into.polygons[nextPolygon[c]++];
        if (to.cornerCount != from.cornerCount) to.Resize(from.cornerCount);
        for (int32_t k = 0; k < to.cornerCount; ++k) {
            const MeshVertex& source = *from.corners[k];
            MeshVertex& vertex = into.vertices[nextVertex[c]++];
            vertex.position = source.position;
            vertex.normal = source.normal;
            vertex.r = source.r;
            vertex.g = source.g;
            vertex.b = source.b;
            vertex.alpha = source.alpha;
            to.corners[k] = &vertex;
        }
        // Shared with the divided object, which therefore outlives its children.
        to.uv = from.uv;
        to.uv2 = from.uv2;
        to.material = from.material;
        to.normal = from.normal;
    }

    MeshObject* children[CELL_COUNT] = {};
    int32_t total = 0;
    for (int c = 0; c < CELL_COUNT; ++c) {
        if (!cellMesh[c]) continue;
        MeshObject* child = new MeshObject;
        // The constructor made a mesh of its own. The cell's mesh takes its place and its
        // ownership, so deleting the child frees it too.
        delete child->mesh;
        child->mesh = cellMesh[c];
        child->name = object->name;
        child->rotation = object->rotation;
        child->position = object->position;
        child->Attach(parent);
        child->mesh->Weld(CHILD_WELD_GRID);
        // Until here the child's mesh is still in the object's coordinates, which is why it
        // started at the object's position.
        RecentreMeshObject(child, object->rotation);
        total += child->mesh->polygonCount;
        children[c] = child;
    }

    // Keep test: too many polygons in children as large as the object means the split did
    // not separate anything. A box without size, or a child holding every polygon, would
    // only split the same geometry again and again.
    float size = object->boundsMax.Minus(object->boundsMin).Length();
    bool degenerate = !(size > 0) || !std::isfinite(size) || total == 0;
    int32_t same = 0;
    for (MeshObject* child : children) {
        if (!child) continue;
        if (child->mesh->polygonCount >= mesh.polygonCount) degenerate = true;
        // Recentred boxes surround their own origins, so this compares their sizes, not their
        // places.
        if (BoxCornersMatch(object->boundsMin, child->boundsMin, size) &&
            BoxCornersMatch(object->boundsMax, child->boundsMax, size))
            same += child->mesh->polygonCount;
    }

    // If the children hold 1000 polygons and 300 of them are in children of the object's size, 0.3
    // is below the ratio and the split stands; with 500 it is dropped. A zero total never reaches
    // the division, as it sets degenerate.
    if (!degenerate && float(same) / float(total) < KEEP_RATIO) {
        // A child divided in turn is in no list and nothing draws it; its own children take
        // their texture coordinates from the arrays it shared, not from it, so it can go.
        for (MeshObject* child : children)
            if (child && child->mesh->polygonCount > limit && DivideMeshObject(child, parent, limit)) delete child;
        object->Detach();
        return true;
    }
    for (MeshObject* child : children) {
        if (!child) continue;
        child->Detach();
        delete child;
    }
    return false;
}

void DivideMeshObjects(MeshObject* const* objects, int32_t count, int32_t limit) {
    if (limit < DIVISION_MIN_LIMIT) limit = DIVISION_MIN_LIMIT;
    for (int32_t i = 0; i < count; ++i) {
        MeshObject* object = objects[i];
        if (!object || !HasFirstCorner(object->mesh)) continue;
        RecentreMeshObject(object, object->rotation);
        if (object->mesh->polygonCount > limit) DivideMeshObject(object, object->parent, limit);
    }
}

void DivideObjectSetMeshes(ObjectSet* set, int32_t limit) {
    if (!set) return;
    std::vector<MeshObject*> objects;
    // The pointers are copied first. Children made by a split join the scene tree but not this
    // list, so the loop does not visit them.
    for (auto* link = set->meshObjects.head; link; link = link->next) objects.push_back(link->item);
    DivideMeshObjects(objects.data(), int32_t(objects.size()), limit);
}
