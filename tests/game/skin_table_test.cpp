// The skin table's probe of a model folder and its genders.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/temp_dir.h"
#include "game/log.h"
#include "game/resource_index.h"
#include "game/skin_table.h"
#include "tools/lib/resource_index_file.h"

// Checks how SkinTable fills a model's slot from the pictures in its folder and from its gender
// text. A picture is named by style letter and colour, so ared.jpg is the red of style 0 and
// cneut.jpg the neutral of style 2. AddModel is called directly with pictures, without them and
// with bad indexes, and then through AddIndexModels.
TEST(SkinTable, StyleTableWithGaps) {
    TempDir dir;
    // The probed paths are relative and start at graphics.dat/, here a plain folder, so the
    // working folder must be set before AddModel runs.
    ScopedWorkingDir here(dir.File(""));
    std::filesystem::create_directories(dir.File("graphics.dat/models/odd/"));
    WriteWholeFile(dir.File("graphics.dat/models/odd/ared.jpg"), "x");
    WriteWholeFile(dir.File("graphics.dat/models/odd/cneut.jpg"), "x");
    Log log(dir.File("dabber.log").c_str());
    SkinTable table;
    table.AddModel(2, &log, "models/odd/", "Female");
    const ModelSkins& skins = table.models[2];
    // The count reaches to the last style found, not the number found: a and c exist and b is a
    // gap, which gives 3.
    EXPECT_EQ(skins.styleCount, 3);
    EXPECT_EQ(skins.gender, 1);
    EXPECT_STREQ(skins.folder, "models/odd/");
    EXPECT_TRUE(skins.styles[0].hasRed);
    EXPECT_FALSE(skins.styles[0].hasBlue);
    EXPECT_FALSE(skins.styles[0].hasNeutral);
    EXPECT_STREQ(skins.styles[0].redPath, "graphics.dat/models/odd/ared.jpg");
    EXPECT_FALSE(skins.styles[1].hasRed || skins.styles[1].hasBlue || skins.styles[1].hasNeutral);
    EXPECT_TRUE(skins.styles[2].hasNeutral);
    EXPECT_FALSE(skins.styles[2].hasRed);
    EXPECT_STREQ(skins.styles[2].neutralPath, "graphics.dat/models/odd/cneut.jpg");
    // The log object is still alive here, so its lines must already be in the file. The try for
    // style f shows that probing goes on after the last picture found.
    std::string text = ReadWholeFile(dir.File("dabber.log"));
    for (const char* line :
         {"   - Loading Model Skins (in models/odd/)...", "Trying graphics.dat/models/odd/fneut.jpg...",
          "sl: graphics.dat/models/odd/cneut.jpg", "Style [a] - Red", "Style [c] - Neutral"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(SkinTable, GenderAndIndexBounds) {
    struct Case {
        const char* text;
        int32_t gender;
    };
    for (Case c : {Case{"Male", 0}, Case{"Female", 1}, Case{"Males", 0}}) {
        SkinTable table;
        table.AddModel(0, nullptr, "models/none/", c.text);
        EXPECT_EQ(table.models[0].gender, c.gender) << c.text;
        EXPECT_EQ(table.models[0].styleCount, 0);
    }
    SkinTable table;
    // Both indexes lie outside the table; the loop over its slots shows that neither call wrote to
    // one.
    table.AddModel(4, nullptr, "models/x/", "Female");
    table.AddModel(-1, nullptr, "models/x/", "Female");
    for (const ModelSkins& m : table.models) EXPECT_STREQ(m.folder, "");
}

TEST(SkinTable, IndexWithFewerModelsLeavesTheRestOut) {
    content::ResourceIndexFile file;
    file.models = {{"models/male1/", "Male"}, {"models/female1/", "Female"}};
    std::string bytes = file.Encode();
    ResourceIndex index;
    index.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    SkinTable table;
    AddIndexModels(table, index, nullptr);
    EXPECT_STREQ(table.models[1].folder, "models/female1/");
    EXPECT_EQ(table.models[1].gender, 1);
    // The index lists two models, for slots 0 and 1, so the later slots keep their empty folder.
    EXPECT_STREQ(table.models[2].folder, "");
    EXPECT_STREQ(table.models[3].folder, "");
}
