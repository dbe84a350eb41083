// Which skin images exist for the first four character models: up to six styles "a" to "f",
// each in a red, a blue and a neutral variant. The match logs what it found; bots and network
// players are skinned with the style-"a" team images directly.
#pragma once
#include <cstdint>

#include "engine/texture.h"

class Log;
class ResourceIndex;

constexpr int32_t SKIN_MODELS = 4;
constexpr int32_t SKIN_STYLES = 6;

struct SkinStyle {
    uint8_t hasRed = 0, hasBlue = 0, hasNeutral = 0;
    char neutralPath[100] = {};
    char bluePath[100] = {};
    char redPath[96] = {};
};

class ModelSkins {
public:
    // Probes "graphics.dat/" + folder + letter + team word + ".jpg" for every style and word.
    void FindStyles(Log* log, const char* modelFolder);

    int32_t styleCount = 0;  // the highest style letter for which any variant exists
    SkinStyle styles[SKIN_STYLES];
    int32_t gender = 0;  // 0 "Male", 1 "Female"
    char folder[64] = {};
    char genderText[64] = {};
};

class SkinTable {
public:
    // Index 0-3; others are ignored.
    void AddModel(int32_t index, Log* log, const char* modelFolder, const char* genderText);

    int32_t modelCount = SKIN_MODELS;
    ModelSkins models[SKIN_MODELS];
    TextureLibrary textures;  // the table's own; nothing is loaded into it
};

// What the match object does when it is built: models 0-3 of the index, each logged and
// added. A model the index does not hold (a replaced file with fewer records) is left out.
void AddIndexModels(SkinTable& table, const ResourceIndex& resources, Log* log);

// True when the path would open as a good read stream bounded as a picture is read (an
// archive member or a plain file of at most PICTURE_FILE_MAX_BYTES), seen from the archive's
// directory without reading the member: a longer one is as missing to the skin search as
// it is to the picture's load.
bool FileExists(const char* path);
