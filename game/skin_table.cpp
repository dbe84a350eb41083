/*
 * Finds out which skin pictures exist for each character model and records their paths.
 * AddIndexModels walks the resource index and hands each entry to AddModel, which stores the
 * folder and gender and then has FindStyles probe every letter and team word. Only the presence of
 * a file is tested; no picture is loaded here.
 */
#include "game/skin_table.h"

#include <cstdio>
#include <cstring>

#include "game/log.h"
#include "game/resource_index.h"
#include "support/codecs/codec_io.h"
#include "support/lstream.h"

bool FileExists(const char* path) { return lstream::Exists(path, PICTURE_FILE_MAX_BYTES); }

namespace {

template <size_t N> void CopyText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text ? text : "");
}

}  // namespace

void ModelSkins::FindStyles(Log* log, const char* modelFolder) {
    static const char* const LETTERS[SKIN_STYLES] = {"a", "b", "c", "d", "e", "f"};
    static const char* const WORDS[3] = {"red", "blue", "neut"};
    for (int32_t i = 0; i < SKIN_STYLES; ++i) {
        SkinStyle& style = styles[i];
        for (int32_t w = 0; w < 3; ++w) {
            char name[16];
            std::snprintf(name, sizeof name, "%s%s.jpg", LETTERS[i], WORDS[w]);
            // A path cut to this size fits all three path fields, so the path that was probed is
            // the path that is stored.
            char path[sizeof(SkinStyle::redPath)];  // the narrowest field it is kept in
            std::snprintf(path, sizeof path, "graphics.dat/%s%s", modelFolder ? modelFolder : "", name);
            if (log) log->Printf("Trying %s...", path);
            if (!FileExists(path)) continue;
            // Letters run upwards, so the last hit wins. If only "cblue.jpg" exists the count is
            // 3, although styles a and b are empty; the has flags tell which variants are there.
            styleCount = i + 1;
            if (log) log->Printf("sl: %s", path);
            switch (w) {
                case 0:
                    CopyText(style.redPath, path);
                    style.hasRed = 1;
                    if (log) log->Printf("Style [%s] - Red", LETTERS[i]);
                    break;
                case 1:
                    CopyText(style.bluePath, path);
                    style.hasBlue = 1;
                    if (log) log->Printf("Style [%s] - Blue", LETTERS[i]);
                    break;
                default:
                    CopyText(style.neutralPath, path);
                    style.hasNeutral = 1;
                    if (log) log->Printf("Style [%s] - Neutral", LETTERS[i]);
                    break;
            }
        }
    }
}

void SkinTable::AddModel(int32_t index, Log* log, const char* modelFolder, const char* genderText) {
    if (index < 0 || index >= modelCount) return;
    ModelSkins& model = models[index];
    const char* gender = genderText ? genderText : "";
    // Only the start of the text is compared, with case. Any other text leaves the gender as it
    // was, 0 in a new table.
    if (std::strncmp(gender, "Male", 4) == 0) model.gender = 0;
    if (std::strncmp(gender, "Female", 6) == 0) model.gender = 1;
    CopyText(model.folder, modelFolder);
    CopyText(model.genderText, gender);
    if (log) log->Printf("   - Loading Model Skins (in %s)...", model.folder);
    // The search uses the stored folder, already cut to its field, so log, table and probed paths
    // agree.
    model.FindStyles(log, model.folder);
    if (log) {
        log->Printf("%s", model.styles[0].redPath);
        log->Printf("%s", model.styles[0].bluePath);
        log->Printf("%s", model.styles[0].neutralPath);
    }
}

void AddIndexModels(SkinTable& table, const ResourceIndex& resources, Log* log) {
    for (int32_t i = 0; i < SKIN_MODELS; ++i) {
        ModelEntry entry;
        // A skipped model keeps its defaults, and later ones still land at their own index.
        if (!resources.GetModel(entry, i)) continue;
        if (log) log->Printf("Adding Model [%s] in %s", entry.gender, entry.folder);
        table.AddModel(i, log, entry.folder, entry.gender);
    }
}
