// Whole-mesh vertex animation: a ".pvf" file holds every vertex position of every frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/vector.h"
#include "game/animation_bounds.h"

class Log;

// The largest ".pvf" file read: the characters' 270 frames of a few thousand vertices take a
// few megabytes; a longer file is refused before anything is allocated for it.
constexpr size_t PVF_FILE_MAX_BYTES = size_t(64) << 20;

struct VertexAnimation {
    char name[256] = {};  // the file it was loaded from; empty unless the load succeeded
    int32_t unused = 10;
    int32_t frameCount = 0;  // frames actually held
    int32_t vertexCount = 0;
    std::vector<std::vector<Vector3>> frames;  // frameCount x vertexCount positions
    // What the collision traces work out once from the frames (kept while they stand).
    mutable AnimationBoundsHolder bounds;
};

// False for a missing file, a wrong magic, a negative count, a frame number out of order or
// a file that ends inside a frame (the log says which), or one longer than
// PVF_FILE_MAX_BYTES; the frames read before stay.
bool LoadPVF(VertexAnimation& animation, const char* fileName, Log* log);
bool LoadPVFFromMemory(VertexAnimation& animation, const uint8_t* data, size_t size, const char* fileName, Log* log);
