#include "game/pool_model.h"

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
