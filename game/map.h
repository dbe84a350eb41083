// The level of a match: its 3DS scene, pre-lit, divided for drawing and registered for
// collision, hung under a scene of its own that players, flags, pellets and splats join;
// and the spawn points and bases of "level.ldf".
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/vector.h"

class CameraNode;
class Log;
class ObjectSet3DS;
class RenderDevice;
class Scene;
class TextureLibrary;

constexpr size_t LEVEL_SETTINGS_SIZE = 232;

// A repeatable factor between 0.4 and 1.0 for light n.
float LightIntensity(int32_t n);

// The bake's light for an arena setting.
struct LevelLightPreset {
    Vector3 position;
    Vector3 colour;
};
LevelLightPreset LevelLightFor(int32_t arenaSetting);

class Map {
public:
    Map() = default;
    explicit Map(Log* log) : log(log) {}
    // Frees the level this map loaded. Whatever others attached to `scene` (players, flags,
    // splats) is theirs and must be detached or deleted by them first or after.
    ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // Loads, welds, bakes with the selected arena's light, divides, dims the set's lights,
    // builds the collision list and makes `scene`. False when the level file does not load.
    bool Load(const char* file, const char* unusedName, const char* textureFolder, TextureLibrary* library);
    // "level.ldf"; a file that cannot be opened leaves the zeros, a short one fills what it
    // holds. Always true.
    bool LoadSettings(const char* file);
    void LoadSettingsFromMemory(const uint8_t* data, size_t size);
    void Render(RenderDevice* device, CameraNode* camera);

    uint32_t reserved = 0;
    ObjectSet3DS* objectSet = nullptr;
    Scene* scene = nullptr;
    uint8_t loaded = 0;
    Vector3 ffaSpawnPoints[8];
    Vector3 teamSpawnPoints[8];  // 0-3 blue, 4-7 red
    Vector3 blueBase, redBase;
    int32_t levelWords[4] = {-1, -1, -1, -1};  // kept for the file's layout, never read
    Log* log = nullptr;

private:
    TextureLibrary* sharedLibrary = nullptr;
};
