// ".pvf": whole-mesh vertex animation, every vertex position of every frame.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/vector.h"

namespace content {

struct VertexAnimationFile {
    int vertexCount = 0;
    std::vector<std::vector<Vector3>> frames;  // each of vertexCount positions

    std::string Encode() const;
    // False for a wrong magic, a frame number out of order or a short file.
    static bool Decode(std::string_view data, VertexAnimationFile& out);
};

}  // namespace content
