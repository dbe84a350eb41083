// The level map's own rules: the light factor, the bake preset by arena setting, the
// level settings file, a level that does not load.
#include <gtest/gtest.h>

#include <cmath>

#include "common/temp_dir.h"
#include "engine/light_node.h"
#include "engine/object_set.h"
#include "engine/scene_node.h"
#include "frontend/match_settings.h"
#include "game/collision_trace.h"
#include "game/map.h"
#include "support/lstream.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/byte_writer.h"
#include "tools/lib/level_data_file.h"
#include "tools/lib/model_3ds_writer.h"

TEST(Map, LightIntensityIsARepeatableFactor) {
    struct Case {
        int32_t n;
        float factor;
    };
    // 7 and 8 are the factors of a level's lights 0 and 1.
    const Case cases[] = {{7, 0.52f}, {8, 0.64f}, {0, 0.4f + 0.06f * float((37171 >> 5) % 11)}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(LightIntensity(c.n), c.factor) << c.n;
    for (int32_t n = 0; n < 1000; ++n) {
        EXPECT_GE(LightIntensity(n), 0.4f - 1e-6f);
        EXPECT_LE(LightIntensity(n), 1.0f + 1e-6f);
    }
}

TEST(Map, BakePresetFollowsTheArenaSetting) {
    struct Case {
        int32_t setting;
        Vector3 position, colour;
    };
    const Case cases[] = {
        {1, {0, 8000, 0}, {0.45f, 0.45f, 0.45f}},    {2, {0, 100, 0}, {0.9f, 0.9f, 0.9f}},
        {3, {0, 8000, 4000}, {0.45f, 0.45f, 0.45f}}, {4, {0, 8000, 4000}, {0.45f, 0.45f, 0.45f}},
        {0, {0, 8000, 4000}, {0.45f, 0.45f, 0.45f}}, {-7, {0, 8000, 4000}, {0.45f, 0.45f, 0.45f}},
    };
    for (const Case& c : cases) {
        LevelLightPreset p = LevelLightFor(c.setting);
        EXPECT_EQ(p.position, c.position) << c.setting;
        EXPECT_EQ(p.colour, c.colour) << c.setting;
    }
}

// The settings are the file's first bytes: what follows them (a longer file, or a member of
// an archive that holds more) is never read and changes nothing.
TEST(Map, SettingsFillSpawnPointsAndBasesInTheFilesOrder) {
    content::LevelDataFile file;
    for (int i = 0; i < 8; ++i) {
        file.teamSpawns[i] = {float(i), 1, 2};
        file.ffaSpawns[i] = {float(10 + i), 3, 4};
    }
    file.blueBase = {100, 5, 6};
    file.redBase = {200, 7, 8};
    file.levelWords = {1, 2, 3, 4};
    const std::string bytes = file.Encode(), after(1000, '\x7f');
    const struct {
        const char* what;
        std::string content;
        PackCompression packed;  // as a member of "pack.dat"; Never with archive false
        bool archive;
    } cases[] = {
        {"a file of their size", bytes, PackCompression::Never, false},
        {"a longer file", bytes + after, PackCompression::Never, false},
        {"a longer member, stored", bytes + after, PackCompression::Never, true},
        {"a longer member, compressed", bytes + after, PackCompression::Always, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ScopedWorkingDir inside(dir.path());
        lstream().CloseArchive();
        std::string path = "level.ldf";
        if (c.archive) {
            ArchiveWriter writer;
            ASSERT_TRUE(writer.Add({path, std::vector<uint8_t>(c.content.begin(), c.content.end()), c.packed}));
            ASSERT_TRUE(writer.Write("pack.dat"));
            path = "pack.dat/" + path;
        } else {
            WriteWholeFile(dir.File(path), c.content);
        }
        Map map;
        EXPECT_EQ(map.levelWords[0], -1);
        EXPECT_TRUE(map.LoadSettings(path.c_str()));
        EXPECT_EQ(map.teamSpawnPoints[7], Vector3(7, 1, 2));
        EXPECT_EQ(map.ffaSpawnPoints[0], Vector3(10, 3, 4));
        EXPECT_EQ(map.blueBase, Vector3(100, 5, 6));
        EXPECT_EQ(map.redBase, Vector3(200, 7, 8));
        EXPECT_EQ(map.levelWords[3], 4);
        lstream().CloseArchive();
    }
}

TEST(Map, MissingOrShortSettingsLeaveTheOrigin) {
    TempDir dir;
    Map missing;
    EXPECT_TRUE(missing.LoadSettings(dir.File("level.ldf").c_str()));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(missing.teamSpawnPoints[i], Vector3());
        EXPECT_EQ(missing.ffaSpawnPoints[i], Vector3());
    }
    EXPECT_EQ(missing.blueBase, Vector3());
    EXPECT_EQ(missing.redBase, Vector3());

    // A file cut after the first team spawn point and a half fills only that point.
    content::ByteWriter w;
    w.Vec3({1, 2, 3});
    w.F32(9);
    WriteWholeFile(dir.File("short.ldf"), w.Take());
    Map cut;
    EXPECT_TRUE(cut.LoadSettings(dir.File("short.ldf").c_str()));
    EXPECT_EQ(cut.teamSpawnPoints[0], Vector3(1, 2, 3));
    EXPECT_EQ(cut.teamSpawnPoints[1], Vector3());
    EXPECT_EQ(cut.levelWords[0], -1);
}

TEST(Map, LevelThatDoesNotLoadIsRefused) {
    TempDir dir;
    Map map;
    EXPECT_FALSE(map.Load(dir.File("level.3ds").c_str(), "", "", nullptr));
    EXPECT_EQ(map.loaded, 0);
    EXPECT_EQ(map.scene, nullptr);
}

namespace {

Model3ds::Mesh Floor(const char* name, float size) {
    Model3ds::Mesh mesh;
    mesh.name = name;
    mesh.vertices = {{-size, 0, -size}, {-size, 0, size}, {size, 0, size}, {size, 0, -size}};
    mesh.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Model3ds::Face a, b;
    a.corners[0] = 0, a.corners[1] = 1, a.corners[2] = 2;
    b.corners[0] = 0, b.corners[1] = 2, b.corners[2] = 3;
    mesh.faces = {a, b};
    return mesh;
}

}  // namespace

// A small level with two lights: the lights are dimmed by their factors, the floor is baked
// with the preset, collision sees the level's own meshes, and a player attached to the
// map's scene is drawn with it but not traced.
TEST(Map, LoadPreparesTheLevel) {
    TempDir dir;
    Model3ds model;
    model.meshes = {Floor("floor", 500)};
    Model3ds::Light l0, l1;
    l0.name = "lamp0";
    l1.name = "lamp1";
    l0.colour = l1.colour = {1, 1, 1};
    model.lights = {l0, l1};
    ASSERT_TRUE(WriteModel3ds(model, dir.File("level.3ds")));

    int32_t previous = GetSelectedArena();
    SetSelectedArena(2);
    Map map;
    ASSERT_TRUE(map.Load(dir.File("level.3ds").c_str(), "", "", nullptr));
    SetSelectedArena(previous);
    EXPECT_EQ(map.loaded, 1);
    ASSERT_NE(map.scene, nullptr);
    EXPECT_EQ(map.objectSet->GetScene()->parent, map.scene);
    EXPECT_EQ(map.scene->ambient, Vector3(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(collidable_count, 1);

    ASSERT_EQ(map.objectSet->GetLightCount(), 2);
    LightNode* first = map.objectSet->GetLight(0);
    LightNode* second = map.objectSet->GetLight(1);
    // Fresh lights carry range 100 and inner range 10 unless the file says otherwise.
    Model3ds plain;
    plain.meshes = {Floor("floor", 1)};
    plain.lights = {l0, l1};
    ASSERT_TRUE(WriteModel3ds(plain, dir.File("plain.3ds")));
    ObjectSet3DS reference(dir.File("plain.3ds").c_str(), "");
    ASSERT_EQ(reference.loadError, 0u);
    EXPECT_FLOAT_EQ(first->range, reference.GetLight(0)->range * 0.52f);
    EXPECT_FLOAT_EQ(second->range, reference.GetLight(1)->range * 0.64f);
    EXPECT_FLOAT_EQ(first->innerRange, reference.GetLight(0)->innerRange * 0.52f * 0.5f);
    EXPECT_FLOAT_EQ(first->intensity, 1.0f);
    EXPECT_FLOAT_EQ(first->colour.x, reference.GetLight(0)->colour.x * 0.5f);
    reference.DeleteContents();

    // Setting 2 lights from 100 above with colour 0.9: every floor vertex sees the light.
    const Mesh* floor = map.objectSet->GetMeshObject(0)->mesh;
    for (int32_t v = 0; v < floor->vertexCount; ++v) EXPECT_GT(floor->vertices[v].r, 0.9f);

    MeshObject* player = new MeshObject;
    player->name.Assign("PlayerMesh");
    player->Attach(map.scene);
    map.scene->Update();
    Ray down;
    down.origin = {0, 50, 0};
    down.direction = {0, -1, 0};
    RayHit hit;
    ASSERT_TRUE(TraceWorld(hit, map.scene, down, 100, TRACE_ALL, TRACE_SKIP_NOTHING));
    EXPECT_EQ(hit.object, map.objectSet->GetMeshObject(0));
    delete player;
}
