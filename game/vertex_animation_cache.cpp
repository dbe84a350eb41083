/*
 * Looks animations up by exact file name in a small array and loads a missing one into the next
 * slot. Slots below count hold complete loads. Callers receive pointers into the array, so Release
 * empties what they point at.
 */
#include "game/vertex_animation_cache.h"

#include <cstring>

#include "game/log.h"

VertexAnimation* VertexAnimationCache::Find(const char* fileName, Log* log) {
    const char* name = fileName ? fileName : "";
    if (log) log->Printf("Filename: %s", name);
    for (int32_t i = 0; i < count; ++i) {
        if (log) log->Printf("Looking for Match: %d", i);
        if (std::strcmp(entries[i].name, name) == 0) {
            if (log) log->Printf("Found Match: %d", i);
            return &entries[i];
        }
        if (log) log->Printf("No Match Found: %d", i);
    }
    if (log) log->Printf("Nothing Found in Database");
    if (count >= ANIMATION_CACHE_SIZE) {
        if (log) log->Printf("Database Full");
        return &entries[ANIMATION_CACHE_SIZE - 1];
    }
    if (log) log->Printf("Adding");
    VertexAnimation& entry = entries[count];
    if (!LoadPVF(entry, name, log)) {
        // A failed load can leave frames behind. Clearing them while count stays put lets the next
        // miss use this slot.
        entry = VertexAnimation();
        return nullptr;
    }
    ++count;
    return &entry;
}

void VertexAnimationCache::Release() {
    for (VertexAnimation& entry : entries) entry = VertexAnimation();
    count = 0;
}
