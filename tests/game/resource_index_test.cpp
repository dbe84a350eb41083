// "resource.dat" variants: what the index keeps and what asks past its lists give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/temp_dir.h"
#include "game/resource_index.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/resource_index_file.h"

using content::ByteWriter;
using content::ResourceIndexFile;

namespace {

// Builds resource index images in memory, loads them into ResourceIndex and checks which records
// were kept. Level, Model and Tag each return the bytes of one piece, so a test joins them with +
// into a file of any shape, and Read parses the result without touching the disk. One test goes
// through a real file written by ResourceIndexFile instead, which checks the writer and the reader
// against each other.
std::string Level(const char* folder, const char* textures) {
    ByteWriter w;
    w.Text("LEVELHEADER", 12);
    w.Text(folder, 64);
    w.Text(textures, 64);
    // Fills out the record to 12 + 64 + 64 + 128 = 268 bytes; at any other length the next tag
    // would be read from the wrong place.
    w.Zeros(128);
    return w.Take();
}
std::string Model(const char* folder, const char* gender) {
    ByteWriter w;
    w.Text("MODELHEADER", 12);
    w.Text(folder, 64);
    w.Text(gender, 64);
    return w.Take();
}
std::string Tag(const char* tag) {
    ByteWriter w;
    w.Text(tag, 12);
    return w.Take();
}

ResourceIndex Read(const std::string& bytes) {
    ResourceIndex index;
    // Callers pass temporaries that die with the calling statement, so the returned index must not
    // depend on these bytes.
    index.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return index;
}

}  // namespace

TEST(ResourceIndex, LoadsTheWritersFileThroughTheReadStream) {
    TempDir dir;
    ResourceIndexFile file;
    file.levels = {{"levels/bunker/", "levels/bunker/", "", ""}};
    file.models = {{"models/male1/", "Male"}, {"models/female1/", "Female"}};
    WriteWholeFile(dir.File("resource.dat"), file.Encode());
    ResourceIndex index;
    ASSERT_TRUE(index.Load(dir.File("resource.dat").c_str()));
    ASSERT_EQ(index.LevelCount(), 1);
    ASSERT_EQ(index.ModelCount(), 2);
    LevelEntry level;
    ASSERT_TRUE(index.GetLevel(level, 0));
    EXPECT_STREQ(level.levelFolder, "levels/bunker/");
    ModelEntry model;
    ASSERT_TRUE(index.GetModel(model, 1));
    EXPECT_STREQ(model.folder, "models/female1/");
    EXPECT_STREQ(model.gender, "Female");

    ResourceIndex missing;
    EXPECT_FALSE(missing.Load(dir.File("none.dat").c_str()));
}

TEST(ResourceIndex, FileVariants) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t levels, models;
        const char* lastLevelFolder;
    };
    std::string full = Level("a/", "ta/") + Level("b/", "tb/") + Model("m/", "Male") + Tag("RESOURCEEOF");
    // The cut record keeps 200 of its 268 bytes: tag and both strings are whole, yet it must not
    // count. The unknown tag takes up just its 12 bytes, so the level right behind it is still
    // found.
    const Case cases[] = {
        {"two levels and one model", full, 2, 1, "b/"},
        {"no end tag", Level("a/", "ta/") + Model("m/", "Male"), 1, 1, "a/"},
        {"cut inside the last record", Level("a/", "ta/") + Level("b/", "tb/").substr(0, 200), 1, 0, "a/"},
        {"cut inside a tag", Level("a/", "ta/") + std::string("LEVEL"), 1, 0, "a/"},
        {"unknown tag consumes no payload", Level("a/", "ta/") + Tag("SOUNDHEADER") + Level("c/", "tc/"), 2, 0, "c/"},
        {"records after the end tag are not read", Level("a/", "ta/") + Tag("RESOURCEEOF") + Level("z/", "tz/"), 1, 0,
         "a/"},
        {"empty file", "", 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        ResourceIndex index = Read(c.bytes);
        EXPECT_EQ(index.LevelCount(), c.levels) << c.what;
        EXPECT_EQ(index.ModelCount(), c.models) << c.what;
        // With no level kept, LevelCount() - 1 would be -1, so there is no last entry to compare.
        if (!c.lastLevelFolder) continue;
        LevelEntry last;
        ASSERT_TRUE(index.GetLevel(last, index.LevelCount() - 1)) << c.what;
        EXPECT_STREQ(last.levelFolder, c.lastLevelFolder) << c.what;
    }
}

TEST(ResourceIndex, FieldsFilledToTheLastByteAreTerminated) {
    std::string folder(64, 'x');
    ByteWriter w;
    w.Text("MODELHEADER", 12);
    w.Raw(folder);
    w.Raw(folder);
    ResourceIndex index = Read(w.Take());
    ModelEntry model;
    ASSERT_TRUE(index.GetModel(model, 0));
    // All 64 bytes were 'x' with no terminator, so the last one gives way to it and 63 remain.
    EXPECT_EQ(std::strlen(model.folder), 63u);
    EXPECT_EQ(std::strlen(model.gender), 63u);
}

TEST(ResourceIndex, AsksPastTheListsGiveAnEmptyEntry) {
    ResourceIndex index = Read(Model("models/male1/", "Male"));
    for (int32_t i : {1, 3, -1, 1 << 30}) {
        ModelEntry model;
        // Filled with junk first, so an empty string proves that the failed call cleared the entry
        // itself.
        std::memset(static_cast<void*>(&model), 'q', sizeof model);
        EXPECT_FALSE(index.GetModel(model, i)) << i;
        EXPECT_STREQ(model.folder, "") << i;
        EXPECT_STREQ(model.gender, "") << i;
        LevelEntry level;
        std::memset(static_cast<void*>(&level), 'q', sizeof level);
        EXPECT_FALSE(index.GetLevel(level, i)) << i;
        EXPECT_STREQ(level.levelFolder, "") << i;
        EXPECT_STREQ(level.textureFolder, "") << i;
    }
}
