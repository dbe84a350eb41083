// "resource.dat": where each level's geometry and textures lie and which character models
// exist. The match reads it when its object is built.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class Log;

constexpr size_t RESOURCE_FIELD_SIZE = 64;
constexpr size_t RESOURCE_TAG_SIZE = 12;
// The part of the file that is read: the game asks for a level of each arena and four
// character models, and a megabyte holds thousands of records; the rest is never read.
constexpr size_t RESOURCE_FILE_MAX_BYTES = size_t(1) << 20;

struct LevelEntry {
    char levelFolder[RESOURCE_FIELD_SIZE] = {};    // inside "graphics.dat/"
    char textureFolder[RESOURCE_FIELD_SIZE] = {};  // inside "bitmaps.dat/"
    char spare1[RESOURCE_FIELD_SIZE] = {};
    char spare2[RESOURCE_FIELD_SIZE] = {};
};
static_assert(sizeof(LevelEntry) == 256);

struct ModelEntry {
    char folder[RESOURCE_FIELD_SIZE] = {};  // inside "graphics.dat/", ending with '/'
    char gender[RESOURCE_FIELD_SIZE] = {};  // "Male" or "Female"
};
static_assert(sizeof(ModelEntry) == 128);

class ResourceIndex {
public:
    ResourceIndex() = default;

    // False when the file cannot be opened; otherwise every complete record before
    // "RESOURCEEOF", the end of the file or RESOURCE_FILE_MAX_BYTES is kept.
    bool Load(const char* fileName, Log* log = nullptr);
    // The same over the file's bytes.
    void LoadFromMemory(const uint8_t* data, size_t size);

    // The i-th entry copied into `out`. An index outside the list (a replaced file with fewer
    // records than the game asks for) gives an empty entry and false.
    bool GetLevel(LevelEntry& out, int32_t i) const;
    bool GetModel(ModelEntry& out, int32_t i) const;

    int32_t LevelCount() const { return int32_t(levels.size()); }
    int32_t ModelCount() const { return int32_t(models.size()); }

    std::vector<LevelEntry> levels;
    std::vector<ModelEntry> models;
};
