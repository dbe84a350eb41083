/*
 * Finds materials by name and totals the mesh sizes by walking the vectors on each call, so no
 * stored count can go stale; among duplicate names the first wins.
 */
#include "tools/lib/content_model.h"

namespace content {

int ContentModel::MaterialIndex(const std::string& name) const {
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name == name) return static_cast<int>(i);
    return -1;
}

size_t ContentModel::VertexCount() const {
    size_t n = 0;
    for (const ModelMesh& m : meshes) n += m.positions.size();
    return n;
}

size_t ContentModel::FaceCount() const {
    size_t n = 0;
    for (const ModelMesh& m : meshes) n += m.faces.size();
    return n;
}

}  // namespace content
