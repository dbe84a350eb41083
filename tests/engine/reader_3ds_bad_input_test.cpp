// Files that break the format's limits: each is refused or cut off, never a hang or a read
// past what the file holds.
#include <gtest/gtest.h>

#include <functional>

#include "engine/reader_3ds.h"
#include "reader_3ds_support.h"

namespace {

// An object chunk "name" with a one-triangle mesh.
void TriangleObject(ChunkBuilder3ds& raw, const std::string& name) {
    raw.Begin(0x4000);
    raw.String(name);
    raw.Begin(0x4100);
    raw.Begin(0x4110);
    raw.U16(3);
    raw.Vector({0, 0, 0});
    raw.Vector({1, 0, 0});
    raw.Vector({0, 1, 0});
    raw.End();
    raw.Begin(0x4120);
    raw.U16(1);
    raw.U16(0), raw.U16(1), raw.U16(2), raw.U16(0);
    raw.End();
    raw.End();
    raw.End();
}

// A raw chunk header whose length is given, not computed.
void Header(ChunkBuilder3ds& raw, uint16_t id, uint32_t length) {
    raw.U16(id);
    raw.U32(length);
}

std::vector<std::string> MeshNames(ObjectSet3DS* set) {
    std::vector<std::string> names;
    for (int i = set->GetMeshObjectCount() - 1; i >= 0; --i) names.push_back(set->GetMeshObject(i)->name.Get());
    return names;
}

TEST(ObjectSet3DSBadInput, BrokenLengthsEndTheParentLoop) {
    struct Case {
        const char* what;
        std::function<void(ChunkBuilder3ds&)> broken;
    } cases[] = {
        {"a length below 6", [](ChunkBuilder3ds& raw) { Header(raw, 0x4000, 3); }},
        {"a length of 0", [](ChunkBuilder3ds& raw) { Header(raw, 0x1234, 0); }},
        {"a length past the parent", [](ChunkBuilder3ds& raw) { Header(raw, 0x4000, 100000); }},
    };
    for (const Case& c : cases) {
        ChunkBuilder3ds raw;
        raw.Begin(0x4d4d);
        raw.Begin(0x3d3d);
        TriangleObject(raw, "before");
        c.broken(raw);
        TriangleObject(raw, "inside");  // in the same parent, after the break: not read
        raw.End();
        raw.Begin(0x3d3d);  // a sibling of the broken parent is read again
        TriangleObject(raw, "after");
        raw.End();
        raw.End();
        Model3dsFixture f;
        LoadedSet set(f.Load(f.WriteBytes(raw.bytes)));
        EXPECT_EQ(MeshNames(set.set.get()), (std::vector<std::string>{"before", "after"})) << c.what;
    }
}

TEST(ObjectSet3DSBadInput, TruncatedFiles) {
    ChunkBuilder3ds raw;
    raw.Begin(0x4d4d);
    raw.Begin(0x3d3d);
    TriangleObject(raw, "one");
    TriangleObject(raw, "two");
    raw.End();
    raw.End();
    Model3dsFixture f;
    // Every cut of the file loads without a fault; the whole one has both meshes.
    for (size_t cut = 0; cut <= raw.bytes.size(); ++cut) {
        std::vector<uint8_t> part(raw.bytes.begin(), raw.bytes.begin() + long(cut));
        LoadedSet set(f.Load(f.WriteBytes(part)));
        EXPECT_EQ(set->loadError, 0u);
        EXPECT_LE(set->GetMeshObjectCount(), 2);
    }
    LoadedSet whole(f.Load(f.WriteBytes(raw.bytes)));
    EXPECT_EQ(whole->GetMeshObjectCount(), 2);
}

TEST(ObjectSet3DSBadInput, StringsStopAtTheChunkEnd) {
    ChunkBuilder3ds raw;
    raw.Begin(0x4d4d);
    raw.Begin(0x3d3d);
    raw.Begin(0xafff);
    raw.Begin(0xa000);
    raw.Raw({'s', 't', 'e', 'e', 'l'});  // no NUL before the chunk ends
    raw.End();
    raw.Empty(0xa081);  // read after the name all the same
    raw.End();
    raw.End();
    raw.End();
    Model3dsFixture f;
    LoadedSet set(f.Load(f.WriteBytes(raw.bytes)));
    ASSERT_EQ(set->materials.count, 1);
    EXPECT_STREQ(set->materials.Get(0)->name.Get(), "steel");
    EXPECT_TRUE(set->materials.Get(0)->flags & MATERIAL_TWO_SIDED);
}

TEST(ObjectSet3DSBadInput, LongNamesAreCutAndTheRestIsRead) {
    std::string longName(300, 'n');
    ChunkBuilder3ds raw;
    raw.Begin(0x4d4d);
    raw.Begin(0x3d3d);
    TriangleObject(raw, longName);
    raw.End();
    raw.End();
    Model3dsFixture f;
    LoadedSet set(f.Load(f.WriteBytes(raw.bytes)));
    ASSERT_EQ(set->GetMeshObjectCount(), 1);
    EXPECT_EQ(std::string(set->GetMeshObject(0)->name.Get()), std::string(255, 'n'));
    EXPECT_EQ(set->GetMeshObject(0)->mesh->polygonCount, 1);
}

TEST(ObjectSet3DSBadInput, CountsAreBoundedByTheBytesLeft) {
    ChunkBuilder3ds raw;
    raw.Begin(0x4d4d);
    raw.Begin(0x3d3d);
    raw.Begin(0x4000);
    raw.String("liar");
    raw.Begin(0x4100);
    raw.Begin(0x4110);
    raw.U16(65535);  // three vertices follow
    raw.Vector({0, 0, 0});
    raw.Vector({1, 0, 0});
    raw.Vector({0, 1, 0});
    raw.End();
    raw.Begin(0x4140);
    raw.U16(60000);  // one pair follows
    raw.Float(0.5f);
    raw.Float(0.5f);
    raw.End();
    raw.Begin(0x4120);
    raw.U16(40000);  // one face follows
    raw.U16(0), raw.U16(1), raw.U16(2), raw.U16(0);
    raw.End();
    raw.End();
    raw.End();
    raw.End();
    raw.Begin(0xb000);
    raw.Begin(0xb002);
    raw.Begin(0xb010);
    raw.String("liar");
    raw.U16(0), raw.U16(0), raw.U16(0xffff);
    raw.End();
    raw.Begin(0xb020);
    raw.U16(0), raw.U32(0), raw.U32(0);
    raw.U32(0xffffffffu);  // one key follows
    raw.U16(0), raw.U32(0), raw.Vector({1, 2, 3});
    raw.End();
    raw.End();
    raw.End();
    raw.End();
    Model3dsFixture f;
    LoadedSet set(f.Load(f.WriteBytes(raw.bytes)));
    Mesh* mesh = set->GetMeshObject(0)->mesh;
    EXPECT_EQ(mesh->vertexCount, 3);
    EXPECT_EQ(mesh->polygonCount, 1);
    // Vertices past the one mapped pair get (0, 0).
    EXPECT_FLOAT_EQ(mesh->polygons[0].uv[2].u, 0.5f);  // corner 2 is vertex 0
    EXPECT_FLOAT_EQ(mesh->polygons[0].uv[0].u, 0.0f);
    EXPECT_EQ(set->nodes.Get(0)->positionTrack->KeyCount(), 1);
}

TEST(ObjectSet3DSBadInput, IndicesOutOfRange) {
    ChunkBuilder3ds raw;
    raw.Begin(0x4d4d);
    raw.Begin(0x3d3d);
    raw.Begin(0xafff);
    raw.Begin(0xa000);
    raw.String("paint");
    raw.End();
    raw.End();
    raw.Begin(0x4000);
    raw.String("mesh");
    raw.Begin(0x4100);
    raw.Begin(0x4110);
    raw.U16(3);
    raw.Vector({0, 0, 0});
    raw.Vector({1, 0, 0});
    raw.Vector({0, 1, 0});
    raw.End();
    raw.Begin(0x4120);
    raw.U16(3);
    raw.U16(0), raw.U16(1), raw.U16(2), raw.U16(0);
    raw.U16(0), raw.U16(7), raw.U16(2), raw.U16(0);  // vertex 7 does not exist: dropped
    raw.U16(2), raw.U16(1), raw.U16(0), raw.U16(0);
    raw.Begin(0x4130);
    raw.String("paint");
    raw.U16(3);
    raw.U16(2), raw.U16(9000), raw.U16(0);  // face 9000 does not exist
    raw.End();
    raw.Begin(0x4130);
    raw.String("unknown");  // names no material: the faces keep the default
    raw.U16(1);
    raw.U16(1);
    raw.End();
    raw.End();
    raw.End();
    raw.End();
    raw.End();
    raw.End();
    Model3dsFixture f;
    LoadedSet set(f.Load(f.WriteBytes(raw.bytes)));
    Mesh* mesh = set->GetMeshObject(0)->mesh;
    ASSERT_EQ(mesh->polygonCount, 2);
    Material* paint = set->materials.Get(0);
    EXPECT_EQ(mesh->polygons[0].material, paint);
    EXPECT_EQ(mesh->polygons[1].material, paint) << "file face 2 is polygon 1";
    EXPECT_EQ(mesh->IndexOf(mesh->polygons[1].corners[0]), 0);
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < 3; ++c) {
            int index = mesh->IndexOf(mesh->polygons[p].corners[c]);
            EXPECT_GE(index, 0);
            EXPECT_LT(index, mesh->vertexCount);
        }
}

TEST(ObjectSet3DSBadInput, DeepNestingIsCutOff) {
    ChunkBuilder3ds raw;
    constexpr int depth = 100000;
    for (int i = 0; i < depth; ++i) raw.Begin(0x4d4d);
    TriangleObject(raw, "deep");
    for (int i = 0; i < depth; ++i) raw.End();
    Model3dsFixture f;
    LoadedSet set(f.Load(f.WriteBytes(raw.bytes)));
    EXPECT_EQ(set->loadError, 0u);
    EXPECT_EQ(set->GetMeshObjectCount(), 0) << "below the nesting limit";

    // The object, its mesh and its faces nest three more levels.
    ChunkBuilder3ds shallow;
    for (int i = 0; i < MAX_CHUNK_DEPTH - 4; ++i) shallow.Begin(0x4d4d);
    TriangleObject(shallow, "deep");
    for (int i = 0; i < MAX_CHUNK_DEPTH - 4; ++i) shallow.End();
    LoadedSet read(f.Load(f.WriteBytes(shallow.bytes, "shallow.3ds")));
    EXPECT_EQ(read->GetMeshObjectCount(), 1);
}

TEST(ObjectSet3DSBadInput, UnknownAndShortReadChunksAreSkippedWhole) {
    ChunkBuilder3ds raw;
    raw.Begin(0x4d4d);
    raw.Begin(0x7777);  // unknown, with what looks like an object inside
    TriangleObject(raw, "hidden");
    raw.End();
    raw.Begin(0x3d3d);
    raw.Begin(0x0002);  // the version reads 4 of its 12 bytes
    raw.U32(3), raw.U32(0x40004000), raw.U32(0x40004000);
    raw.End();
    TriangleObject(raw, "seen");
    raw.End();
    raw.End();
    Model3dsFixture f;
    LoadedSet set(f.Load(f.WriteBytes(raw.bytes)));
    EXPECT_EQ(MeshNames(set.set.get()), std::vector<std::string>{"seen"});
}

TEST(ObjectSet3DSBadInput, ChunksOutsideTheirParentChangeNothing) {
    ChunkBuilder3ds raw;
    raw.Begin(0x4d4d);
    raw.Begin(0x3d3d);
    raw.Begin(0xafff);
    raw.Begin(0xa000);
    raw.String("kept");
    raw.End();
    raw.End();
    raw.Begin(0xa000);  // a material name after its material ended
    raw.String("stray");
    raw.End();
    raw.Empty(0xa081);
    raw.Begin(0x4700);  // a camera, a light and a mesh outside any object
    raw.Vector({0, 0, 0}), raw.Vector({0, 0, 1}), raw.Float(0), raw.Float(45);
    raw.End();
    raw.Begin(0x4600);
    raw.Vector({0, 0, 0});
    raw.End();
    raw.Begin(0x4100);
    raw.End();
    raw.End();
    raw.Begin(0xb000);
    raw.Begin(0xb020);  // a track before any node
    raw.U16(0), raw.U32(0), raw.U32(0), raw.U32(1);
    raw.U16(0), raw.U32(0), raw.Vector({1, 2, 3});
    raw.End();
    raw.End();
    raw.End();
    Model3dsFixture f;
    LoadedSet set(f.Load(f.WriteBytes(raw.bytes)));
    ASSERT_EQ(set->materials.count, 1);
    EXPECT_STREQ(set->materials.Get(0)->name.Get(), "kept");
    EXPECT_EQ(set->materials.Get(0)->flags & MATERIAL_TWO_SIDED, 0u);
    EXPECT_EQ(set->cameras.count, 0);
    EXPECT_EQ(set->GetLightCount(), 0);
    EXPECT_EQ(set->GetMeshObjectCount(), 0);
}

TEST(ObjectSet3DSBadInput, LongParentChainsAndManyNodes) {
    // A long chain of parents and many same-named nodes, as a hostile file might hold.
    Model3ds model;
    constexpr int count = 20000;
    for (int i = 0; i < count; ++i) {
        Model3ds::Node node;
        node.name = std::to_string(i);
        node.id = uint16_t(i);
        node.parent = i == 0 ? 0xffff : uint16_t(i - 1);
        model.nodes.push_back(node);
        Model3ds::Mesh mesh;
        mesh.name = node.name;
        model.meshes.push_back(mesh);
    }
    Model3dsFixture f;
    LoadedSet set(f.Load(model));
    ASSERT_EQ(set->GetMeshObjectCount(), count);
    int depth = 0;
    for (SceneNode* n = set->GetMeshObject(0); n && n != set->GetScene(); n = n->parent) ++depth;
    EXPECT_EQ(depth, count) << "the last node hangs at the end of the chain";
    set->GetScene()->Update();
}

}  // namespace
