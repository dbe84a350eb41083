// Materials with texture maps: loaded through the set's library, with the alpha rules.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "common/run_program.h"
#include "engine/texture.h"
#include "format_pictures.h"
#include "reader_3ds_support.h"

namespace {

// Pictures beside the model: a 24-bit BMP from the project's writer, PNGs from ImageMagick.
struct TexturedFixture : Model3dsFixture {
    TexturedFixture() {
        Image rgb(8, 8, PIXEL_RGB888);
        for (int i = 0; i < 8 * 8 * 3; ++i) rgb.pixels[i] = uint8_t(i);
        EXPECT_TRUE(rgb.Save(dir.File("wood.bmp").c_str()));
        Convert({"-size", "8x8", "xc:rgba(0,0,255,0.5)", "PNG32:" + dir.File("glass.png")});
        Convert({"-size", "8x8", "xc:white", "PNG32:" + dir.File("chrome.png")});
        // An opacity map: grey levels 0 in the left half, 255 in the right.
        Convert({"-size", "16x16", "xc:black", "-fill", "white", "-draw", "rectangle 8,0 15,15",
                 "PNG24:" + dir.File("mask.png")});
    }
    void Convert(const std::vector<std::string>& args) {
        ProgramResult r = RunProgram("/usr/bin/convert", args, dir.path().string());
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
};

Model3ds OneMaterial(const Model3ds::Material& m) {
    Model3ds model;
    model.materials.push_back(m);
    model.meshes.push_back(Triangle("t"));
    model.meshes[0].faces[0].material = m.name;
    return model;
}

TEST(ObjectSet3DSTextures, AlphaRulesAndSecondTexture) {
    struct Case {
        const char* texture;
        bool additive;
        int transparency;
        int src, dst;
    } cases[] = {
        {"glass.png", true, 0, 4, 1},   // an alpha texture and additive
        {"glass.png", false, 0, 4, 5},  // alpha texture alone
        {"wood.bmp", true, 0, 1, 1},    // 16-bit texture: no alpha, additive
        {"wood.bmp", false, 0, 1, 0},
        {"wood.bmp", false, 30, 4, 5},
        // Formats no file codec here produces: 4-4-4-4 and 1-5-5-5 have alpha, grey none.
        {"tile.fmt17", true, 0, 4, 1},
        {"tile.fmt17", false, 0, 4, 5},
        {"tile.fmt15", true, 0, 4, 1},
        {"tile.fmt9", true, 0, 1, 1},
    };
    RegisterFormatPictures();
    // The pictures are made once; every case loads its model into a set of its own.
    TexturedFixture f;
    for (const Case& c : cases) {
        Model3ds::Material m;
        m.name = "m";
        m.texture = c.texture;
        m.additive = c.additive;
        m.transparency = c.transparency;
        LoadedSet set(f.Load(OneMaterial(m)));
        Material* loaded = set->materials.Get(0);
        ASSERT_NE(loaded->texture, nullptr);
        EXPECT_EQ(loaded->texture->name.Get(), f.dir.File(c.texture)) << "the folder and the name";
        EXPECT_EQ(loaded->srcBlend, c.src) << c.texture << " " << c.additive;
        EXPECT_EQ(loaded->dstBlend, c.dst) << c.texture << " " << c.additive;
        EXPECT_EQ(loaded->texture2, nullptr);
        EXPECT_EQ(loaded->flags & MATERIAL_SECOND_TEXTURE, 0u);
        EXPECT_EQ(set->GetMeshObject(0)->mesh->polygons[0].material, loaded);
    }

    Model3ds::Material m;
    m.name = "chromed";
    m.texture = "wood.bmp";
    m.texture2 = "chrome.png";
    LoadedSet set(f.Load(OneMaterial(m)));
    Material* loaded = set->materials.Get(0);
    ASSERT_NE(loaded->texture2, nullptr);
    EXPECT_EQ(loaded->texture2->format, PIXEL_ARGB8888);
    EXPECT_TRUE(loaded->flags & MATERIAL_SECOND_TEXTURE);
    EXPECT_EQ(loaded->srcBlend, BLEND_SRC_ALPHA) << "the second texture's alpha counts too";
    EXPECT_EQ(set->textureLibrary->Count(), 2);
}

TEST(ObjectSet3DSTextures, OpacityMapBecomesTheFirstTexturesAlpha) {
    TexturedFixture f;
    Model3ds::Material m;
    m.name = "fence";
    m.texture = "wood.bmp";
    m.opacityMap = "mask.png";
    LoadedSet set(f.Load(OneMaterial(m)));
    Material* loaded = set->materials.Get(0);
    Texture* t = loaded->texture;
    ASSERT_EQ(t->format, PIXEL_ARGB8888);
    EXPECT_EQ(t->width, 8);
    // The 16 x 16 mask was scaled to 8 x 8: left columns clear, right ones opaque.
    EXPECT_EQ(t->pixels[3], 0);
    EXPECT_EQ(t->pixels[7 * 4 + 3], 255);
    EXPECT_EQ(loaded->srcBlend, BLEND_SRC_ALPHA);
    EXPECT_EQ(loaded->dstBlend, BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(set->textureLibrary->Count(), 1) << "the mask is not kept in the library";
}

TEST(ObjectSet3DSTextures, SharedLibraryLoadsEachFileOnce) {
    TexturedFixture f;
    Model3ds::Material m;
    m.name = "w";
    m.texture = "wood.bmp";
    std::string path = f.Write(OneMaterial(m));
    TextureLibrary shared;
    auto first = f.Load(path, &shared);
    auto second = f.Load(path, &shared);
    EXPECT_EQ(shared.Count(), 1);
    EXPECT_EQ(first->materials.Get(0)->texture, second->materials.Get(0)->texture);
    EXPECT_EQ(first->textureLibrary, &shared);
    second->DeleteContents();  // deletes the shared texture and empties the library
    EXPECT_EQ(shared.Count(), 0);
    // The first set's material now points at a deleted texture; drop it before deleting.
    first->materials.Get(0)->texture = nullptr;
    first->DeleteContents();
}

TEST(ObjectSet3DSTextures, AMissingTextureEndsTheProgram) {
    TexturedFixture f;
    Model3ds::Material m;
    m.name = "lost";
    m.texture = "nowhere.png";
    std::string path = f.Write(OneMaterial(m));
    std::string out = f.dir.File("out.txt");
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen(out.c_str(), "w", stdout);
        ObjectSet3DS set(path.c_str(), (f.dir.path().string() + "/").c_str());
        std::_Exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadWholeFile(out), "KRUM: File \"" + f.dir.File("nowhere.png") + "\" not found.\n");
}

}  // namespace
