/*
 * Bakes one light into mesh vertex colours. PrelightObjectSet copies a set's linked list into an
 * array for PrelightMeshObjects, which chains the objects into the scene's render list, lights
 * them vertex by vertex and then empties that list. The chain must be complete before the first
 * shadow test, because IsShadowed traces through it. The global prelight_test_count restarts with
 * each bake, so two bakes must not overlap.
 */
#include "engine/prelight.h"

#include <vector>

#include "engine/light_node.h"
#include "engine/mesh.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "engine/ray.h"
#include "engine/scene_node.h"

int32_t prelight_test_count = 0;

bool IsShadowed(Scene* scene, const Vector3& lightPosition, const Vector3& vertexPosition) {
    // The count goes up before the comparison, so test 200000 is still traced and test 200001 is
    // the first to return true untraced.
    if (++prelight_test_count > PRELIGHT_TEST_BUDGET) return true;
    Ray ray;
    ray.origin = vertexPosition;
    ray.direction = NormalizedVector(lightPosition.Minus(vertexPosition));
    RayHit hit;
    return hit.TraceAny(scene, ray);
}

void ClampColour(Vector3& colour) {
    if (colour.x > 1.0f) colour.x = 1.0f;
    if (colour.y > 1.0f) colour.y = 1.0f;
    if (colour.z > 1.0f) colour.z = 1.0f;
}

void ComputeClampedLight(Vector3& out, const LightNode& light, const Vector3& position, const Vector3& normal) {
    out = Vector3(0, 0, 0);
    light.Illuminate(position, normal, out);
    ClampColour(out);
}

void PrelightMeshObjects(Scene* scene, MeshObject* const* objects, int32_t count, const Vector3& lightPosition,
                         const Vector3& lightColour, ShadowTest test, void* context) {
    prelight_test_count = 0;
    if (!scene) return;
    scene->Update();

    // The shadow rays see exactly the objects being lit.
    scene->renderList = nullptr;
    // link points at the slot to fill next, so array order is kept and null entries leave no gap.
    // Each object may appear only once: A, B, A would end as a list of A alone.
    SceneNode** link = &scene->renderList;
    for (int32_t i = 0; i < count; ++i) {
        if (!objects[i]) continue;
        *link = objects[i];
        link = &objects[i]->listNext;
    }
    *link = nullptr;

    PointLight light;
    light.colour = lightColour;
    light.SetRange(25000);
    light.SetInnerRange(20000);
    light.SetIntensity(1.0f);
    light.position = lightPosition.Plus(scene->position);
    light.world = MatrixProduct(TranslationMatrixOf(light.position), scene->world);
    Vector3 lightWorld = light.world.Translation();

    for (int32_t i = 0; i < count; ++i) {
        MeshObject* object = objects[i];
        if (!object) continue;
        object->lightMask = 0;
        if (!object->mesh) continue;
        // Illuminate reads where the light is from its local frame: put it in the object's
        // own space, where the vertices are.
        light.localFrame.SetRow(3, lightWorld.Transformed(RelativeMatrix(IdentityMatrix(), object->world)));
        Mesh& mesh = *object->mesh;
        for (int32_t v = 0; v < mesh.vertexCount; ++v) {
            MeshVertex& vertex = mesh.vertices[v];
            Vector3 colour(0.1f, 0.1f, 0.1f);
            Vector3 diffuse;
            ComputeClampedLight(diffuse, light, vertex.position, vertex.normal);
            colour = colour.Plus(diffuse);
            Vector3 at = vertex.position.Transformed(object->world);
            // The test takes world positions, while Illuminate worked in object space. With
            // diffuse 0.5 and light colour 0.6, a shadowed channel ends at 0.1 + 0.5 = 0.6; an
            // unblocked one reaches 1.2 and is clamped to 1.
            if (!(test ? test(context, lightWorld, at) : IsShadowed(scene, lightWorld, at)))
                colour = colour.Plus(lightColour);
            ClampColour(colour);
            vertex.r = colour.x;
            vertex.g = colour.y;
            vertex.b = colour.z;
        }
        mesh.Changed();
    }
    scene->renderList = nullptr;
}

void PrelightObjectSet(ObjectSet* set, const Vector3& lightPosition, const Vector3& lightColour) {
    prelight_test_count = 0;
    if (!set) return;
    // The set's order: position 0 first.
    std::vector<MeshObject*> objects;
    for (auto* link = set->meshObjects.head; link; link = link->next) objects.push_back(link->item);
    PrelightMeshObjects(set->GetScene(), objects.data(), int32_t(objects.size()), lightPosition, lightColour);
}
