/*
 * Makes light copies of a template object that borrow its mesh, deletes such copies without
 * touching that mesh, and changes textures through a mesh's materials.
 */
#include "game/pool_model.h"

#include "engine/material.h"
#include "engine/mesh_object.h"

MeshObject* MakePooledCopy(MeshObject* from) {
    if (!from) return nullptr;
    auto* object = new MeshObject;
    object->ShareFrom(from);
    object->boundsMin = from->boundsMin;
    object->boundsMax = from->boundsMax;
    object->radius = from->radius;
    object->position = from->position;
    object->rotation = from->rotation;
    return object;
}

void ReleaseTemplateInstance(MeshObject* object) {
    if (!object) return;
    // The template still uses this mesh, so the copy lets go of it before its destructor runs.
    object->mesh = nullptr;
    delete object;
}

void SetObjectMaterial(MeshObject* object, Texture* texture, int32_t slot) {
    if (!object || !object->mesh) return;
    // The materials hang on the shared mesh, so objects sharing it change together.
    for (int32_t p = 0; p < object->mesh->polygonCount; ++p)
        if (Material* m = object->mesh->polygons[p].material) (slot == 1 ? m->texture2 : m->texture) = texture;
}
