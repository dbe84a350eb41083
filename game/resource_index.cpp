#include "game/resource_index.h"

#include <cstring>

#include "game/byte_cursor.h"
#include "support/codecs/codec_io.h"

namespace {

// The fields are fixed-width; a file may fill them to the last byte, so the last byte is
// always made the terminator before anyone joins them into paths.
void TakeField(ByteCursor& in, char (&field)[RESOURCE_FIELD_SIZE]) {
    in.Take(field, RESOURCE_FIELD_SIZE);
    field[RESOURCE_FIELD_SIZE - 1] = '\0';
}

bool TagIs(const char (&tag)[RESOURCE_TAG_SIZE + 1], const char* name) { return std::strcmp(tag, name) == 0; }

}  // namespace

bool ResourceIndex::Load(const char* fileName, Log* log) {
    (void)log;
    FileBytes file;
    if (!file.ReadHead(fileName, RESOURCE_FILE_MAX_BYTES)) return false;
    LoadFromMemory(file.data, file.size);
    return true;
}

void ResourceIndex::LoadFromMemory(const uint8_t* data, size_t size) {
    ByteCursor in(data, size);
    for (;;) {
        char tag[RESOURCE_TAG_SIZE + 1] = {};
        if (!in.Take(tag, RESOURCE_TAG_SIZE)) break;
        if (TagIs(tag, "RESOURCEEOF")) break;
        if (TagIs(tag, "LEVELHEADER")) {
            if (in.Left() < sizeof(LevelEntry)) break;
            LevelEntry entry;
            TakeField(in, entry.levelFolder);
            TakeField(in, entry.textureFolder);
            TakeField(in, entry.spare1);
            TakeField(in, entry.spare2);
            levels.push_back(entry);
        } else if (TagIs(tag, "MODELHEADER")) {
            if (in.Left() < sizeof(ModelEntry)) break;
            ModelEntry entry;
            TakeField(in, entry.folder);
            TakeField(in, entry.gender);
            models.push_back(entry);
        }
        // Any other tag is passed over by itself.
    }
}

bool ResourceIndex::GetLevel(LevelEntry& out, int32_t i) const {
    out = LevelEntry();
    if (i < 0 || i >= LevelCount()) return false;
    out = levels[size_t(i)];
    return true;
}

bool ResourceIndex::GetModel(ModelEntry& out, int32_t i) const {
    out = ModelEntry();
    if (i < 0 || i >= ModelCount()) return false;
    out = models[size_t(i)];
    return true;
}
