#include "engine/ray.h"

#include <cmath>

#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/scene_node.h"

bool IntersectRaySphere(Ray& ray, const Sphere& sphere) {
    Vector3 toCentre = sphere.centre.Minus(ray.origin);
    float b = toCentre.Dot(ray.direction);
    float k = b * b - toCentre.LengthSquared() + sphere.radius * sphere.radius;
    if (k < 0) return false;
    float root = std::sqrt(k);
    float far = b + root, near = b - root;
    float t;
    if (far < 0) {
        if (near < 0) return false;
        t = near;
    } else {
        t = (root != 0 && near >= 0 && near < far) ? near : far;
    }
    ray.hit = ray.origin.Plus(ray.direction.Scaled(t));
    return true;
}

bool IntersectRayPolygon(Ray& ray, const Polygon& polygon, float edgeMargin) {
    int32_t n = polygon.cornerCount;
    if (n < 1 || !polygon.corners) return false;
    const Vector3& normal = polygon.normal;
    float facing = ray.direction.Dot(normal);
    if (!(facing < 0)) return false;
    const Vector3& origin = ray.origin;
    float t = (normal.Dot(polygon.corners[0]->position) - normal.Dot(origin)) / facing;
    if (t < 0) return false;
    Vector3 point = origin.Plus(ray.direction.Scaled(t));
    // Inside every edge, judged in the polygon's plane. For an origin in front of the plane
    // this is the same as testing the point against the planes through the origin and each
    // edge; unlike that test it still holds for an origin on the plane itself, where those
    // planes collapse and every point would pass (a floor vertex would be shadowed by the
    // underside of any box standing on the same floor).
    float normalLength = -1;  // worked out for the first edge that needs it
    for (int32_t i = 0; i < n; ++i) {
        const Vector3& a = polygon.corners[i]->position;
        const Vector3& b = polygon.corners[i + 1 < n ? i + 1 : 0]->position;
        Vector3 edge = b.Minus(a);
        // |edge| x |normal| x the point's distance inside the edge line.
        float inside = Cross(edge, point.Minus(a)).Dot(normal);
        // A limit widened outward is never above zero, so a point inside the edge line
        // passes without it.
        if (!(inside < 0) && !(edgeMargin < 0)) continue;
        if (edgeMargin == 0) return false;
        if (normalLength < 0) normalLength = normal.Length();
        if (inside < -edgeMargin * edge.Length() * normalLength) return false;
    }
    ray.hit = point;
    return true;
}

namespace {
// The walk of RayHit::Trace. With `anyHit` it stops at the first polygon met, which is all
// a shadow test needs to know.
bool TraceRenderList(Scene* scene, Ray& ray, RayHit& result, bool anyHit) {
    result.Clear();
    if (!scene) return false;
    float best = 1e7f;
    Vector3 bestWorld;
    for (SceneNode* node = scene->renderList; node; node = node->listNext) {
        if (node->kind != NODE_MESH) continue;
        // The sky is a mesh-kind node too but has no mesh object's geometry.
        auto* object = dynamic_cast<MeshObject*>(node);
        if (!object || !object->mesh) continue;

        Ray local = RayIntoObject(ray, RelativeMatrix(IdentityMatrix(), object->world));

        Sphere bounds{{0, 0, 0}, object->radius};
        if (!IntersectRaySphere(local, bounds)) continue;

        object->mesh->RefreshPolygonNormals();
        const Mesh& mesh = *object->mesh;
        for (int32_t i = 0; i < mesh.polygonCount; ++i) {
            if (!IntersectRayPolygon(local, mesh.polygons[i])) continue;
            float distance = local.hit.Minus(local.origin).Length();
            if (distance < best) {
                best = distance;
                bestWorld = local.hit.Transformed(object->world);
                result.object = object;
                result.polygon = &mesh.polygons[i];
                if (anyHit) {
                    ray.hit = bestWorld;
                    return true;
                }
            }
        }
    }
    if (!result.polygon) return false;
    ray.hit = bestWorld;
    return true;
}
}  // namespace

bool RayHit::Trace(Scene* scene, Ray& ray) { return TraceRenderList(scene, ray, *this, false); }

bool RayHit::TraceAny(Scene* scene, Ray& ray) { return TraceRenderList(scene, ray, *this, true); }
