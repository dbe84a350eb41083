// The character animations, loaded once at start-up and shared by every player of the same
// model.
#pragma once
#include <cstdint>

#include "game/vertex_animation.h"

class Log;

constexpr int32_t ANIMATION_CACHE_SIZE = 4;

class VertexAnimationCache {
public:
    // The entry holding `fileName`, else a new entry loaded from it. With all four entries
    // in use the last entry is returned, whatever it holds. A file that does not load takes
    // no entry and gives null, so a later ask tries it again.
    VertexAnimation* Find(const char* fileName, Log* log);
    // Frees the animations; the cache is empty afterwards.
    void Release();

    VertexAnimation entries[ANIMATION_CACHE_SIZE];
    int32_t count = 0;
};
