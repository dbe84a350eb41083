// ".pvf": whole-mesh vertex animation, every vertex position of every frame.
#pragma once
#include <string>
#include <vector>

#include "engine/vector.h"

namespace content {

struct VertexAnimationFile {
    int vertexCount = 0;
    std::vector<std::vector<Vector3>> frames;  // each of vertexCount positions

    // The game's animation loader reads it back.
    std::string Encode() const;
};

}  // namespace content
