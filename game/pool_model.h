// The pooled pieces of a match (pellets, splats) are copies of one template object per team
// that share its mesh.
#pragma once

class MeshObject;

// A new object sharing `from`'s mesh, with its bounds, position and rotation; null without a
// template.
MeshObject* MakePooledCopy(MeshObject* from);
