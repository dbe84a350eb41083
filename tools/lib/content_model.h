// A model or level as the content builder makes it, in the engine's own space (y up, rows as
// the 3DS reader delivers them): materials, triangle meshes and omni lights, ready to be handed
// to the 3DS writer. A face's front is the side its engine normal (b - a) x (c - a) points to.
#pragma once
#include <string>
#include <vector>

#include "engine/vector.h"

namespace content {

struct ModelMaterial {
    std::string name;
    Vector3 diffuse = {1, 1, 1};
    std::string texture;  // file name inside the model's texture folder; empty: none
    bool twoSided = false;
    int transparency = 0;  // percent, 0 = opaque
    bool smooth = true;    // Gouraud rather than flat shading
};

struct ModelFace {
    int a = 0, b = 0, c = 0;  // corner vertices in engine order
    int material = 0;         // index into the model's materials
};

struct ModelMesh {
    std::string name;
    std::vector<Vector3> positions;
    std::vector<TexCoord> uvs;  // one per position, as the engine's polygons receive them
    std::vector<ModelFace> faces;
};

struct ModelLight {
    std::string name;
    Vector3 position;
    Vector3 colour = {1, 1, 1};
    float innerRange = 100;
    float outerRange = 300;
    float intensity = 1;  // as the file stores it; the node gets 1.8 times this
};

struct ContentModel {
    std::vector<ModelMaterial> materials;
    std::vector<ModelMesh> meshes;
    std::vector<ModelLight> lights;

    int MaterialIndex(const std::string& name) const;  // -1 when absent
    size_t VertexCount() const;
    size_t FaceCount() const;
};

}  // namespace content
