// The pooled pieces of a match (pellets, splats) are copies of one template object per team
// that share its mesh; and the skinning of a model's polygons.
#pragma once
#include <cstdint>

class MeshObject;
class Texture;

// A new object sharing `from`'s mesh, with its bounds, position and rotation; null without a
// template.
MeshObject* MakePooledCopy(MeshObject* from);
// Deletes a copy made by MakePooledCopy; the mesh stays with its template.
void ReleaseTemplateInstance(MeshObject* object);
// Gives texture slot `slot` (0: the first texture, 1: the second) of the material of every
// polygon of the object's mesh the texture; nothing without an object or mesh.
void SetObjectMaterial(MeshObject* object, Texture* texture, int32_t slot);
