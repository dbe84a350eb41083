// The files our writer makes open in an independent reader (Debian's assimp command) with
// the same objects and counts as in our own reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <cctype>
#include <set>
#include <sstream>

#include "common/run_program.h"
#include "reader_3ds_support.h"

namespace {

// Cross-checks the 3DS writer by reading one generated level with two readers. SampleLevel builds
// a small model, the fixture writes it to disk, and the assimp command prints a summary that
// ParseInfo turns into counts and node names. The same file is then loaded with our own reader,
// and its totals and names are compared with that summary. The test is skipped where the command
// is not installed.
const char* const assimp_program = "/usr/bin/assimp";

// A mesh whose faces share no vertices: the independent reader keeps three vertices per
// face, so the vertex counts compare one to one.
Model3ds::Mesh Strip(const std::string& name, int faces, const std::string& material, const Vector3& at) {
    Model3ds::Mesh mesh;
    mesh.name = name;
    for (int i = 0; i < faces; ++i) {
        float x = float(i);
        mesh.vertices.push_back(at.Plus({x, 0, 0}));
        mesh.vertices.push_back(at.Plus({x + 1, 0, 0}));
        // The third corner's z cycles through 0, 1 and 2, so neighbouring faces tilt differently.
        mesh.vertices.push_back(at.Plus({x, 1, float(i % 3)}));
        // One pair per vertex, pushed in the same order as the vertices, so both arrays share an
        // index.
        for (int c = 0; c < 3; ++c) mesh.uvs.push_back({float(c) * 0.5f, float(i) * 0.1f});
        Model3ds::Face face;
        // Face i owns vertices 3i to 3i + 2, so face 1 uses 3, 4 and 5. The indices are 16 bits
        // wide, which limits how many faces a strip can have; the largest here, with 12, ends at
        // index 35.
        for (int c = 0; c < 3; ++c) face.corners[c] = uint16_t(3 * i + c);
        face.material = material;
        mesh.faces.push_back(face);
    }
    return mesh;
}

Model3ds SampleLevel() {
    Model3ds model;
    for (const char* name : {"stone", "wood", "cloth"}) {
        Model3ds::Material m;
        m.name = name;
        m.diffuse = {0.3f, 0.6f, 0.9f};
        // Cloth alone is two-sided and partly transparent, so the file holds both plain and
        // special materials.
        m.twoSided = std::string(name) == "cloth";
        m.transparency = std::string(name) == "cloth" ? 20 : 0;
        model.materials.push_back(m);
    }
    // Together 2 + 12 + 4 = 18 faces and 54 vertices, with one material per mesh. The mesh count
    // expected in the test relies on that.
    model.meshes = {Strip("floor", 2, "stone", {0, 0, 0}), Strip("crate", 12, "wood", {5, 0, 5}),
                    Strip("flag", 4, "cloth", {0, 3, 0})};
    Model3ds::Camera camera;
    camera.name = "overview";
    camera.position = {0, 10, -20};
    camera.fieldOfView = 1.5f;
    model.cameras.push_back(camera);
    Model3ds::Light lamp;
    lamp.name = "lamp";
    lamp.position = {0, 50, 0};
    model.lights.push_back(lamp);
    model.fog.present = true;

    // Appends to model by reference and gives each node a single position key.
    auto node = [&model](Model3ds::NodeKind kind, const std::string& name, uint16_t id, uint16_t parent) {
        Model3ds::Node n;
        n.kind = kind;
        n.name = name;
        n.id = id;
        n.parent = parent;
        n.position.push_back({0, {0, 0, 0}, {}});
        model.nodes.push_back(n);
    };
    // A parent of 0xffff puts the node at the top level; any other value is the id of its parent
    // node.
    node(Model3ds::NodeKind::Object, "floor", 0, 0xffff);
    node(Model3ds::NodeKind::Object, "crate", 1, 0xffff);
    // Hangs below the crate, whose id is 1, so the hierarchy has more than one level.
    node(Model3ds::NodeKind::Object, "flag", 2, 1);
    node(Model3ds::NodeKind::Camera, "overview", 3, 0xffff);
    // The target carries its camera's name but has an id of its own.
    node(Model3ds::NodeKind::Target, "overview", 4, 0xffff);
    node(Model3ds::NodeKind::Light, "lamp", 5, 0xffff);
    return model;
}

struct AssimpInfo {
    std::map<std::string, int> counts;  // "Meshes", "Faces", ...
    std::set<std::string> nodes;
};

AssimpInfo ParseInfo(const std::string& text) {
    AssimpInfo info;
    std::istringstream in(text);
    std::string line;
    bool hierarchy = false;
    while (std::getline(in, line)) {
        // "Name:   123" lines.
        size_t colon = line.find(':');
        // Tree lines can start with UTF-8 bytes, which are negative where char is signed;
        // std::isalpha is undefined for those without the cast.
        if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(line[0]))) {
            std::string value = line.substr(colon + 1);
            size_t first = value.find_first_not_of(' ');
            // Accepts only digits and spaces, so a value with a unit or a fraction is passed over
            // and std::stoi always starts on a digit.
            if (first != std::string::npos && value.find_first_not_of("0123456789 ", first) == std::string::npos)
                info.counts[line.substr(0, colon)] = std::stoi(value.substr(first));
        }
        // Stays set for the rest of the output, so names are collected only after this heading.
        if (line.rfind("Node hierarchy", 0) == 0) hierarchy = true;
        if (!hierarchy) continue;
        // Tree lines end in "╴name" or "╴name (mesh ...)".
        size_t mark = line.find("\xe2\x95\xb4");
        if (mark == std::string::npos) continue;
        // The mark is one character but three bytes in UTF-8, hence the 3.
        std::string name = line.substr(mark + 3);
        size_t paren = name.find(" (");
        // Turns "crate (mesh 1)" into "crate". A node name that itself contained " (" would be cut
        // there too.
        if (paren != std::string::npos) name.resize(paren);
        info.nodes.insert(name);
    }
    return info;
}

TEST(ObjectSet3DSAssimp, IndependentReaderSeesTheSameScene) {
    if (!std::filesystem::exists(assimp_program)) GTEST_SKIP() << "assimp-utils is not installed";
    Model3dsFixture f;
    Model3ds model = SampleLevel();
    std::string path = f.Write(model, "level.3ds");

    // -r: the file's own structure, without the post-processing that joins and splits.
    ProgramResult run = RunProgram(assimp_program, {"info", path, "-r"}, f.dir.path().string());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    AssimpInfo info = ParseInfo(run.out);

    LoadedSet set(f.Load(path));
    int faces = 0, vertices = 0;
    std::set<std::string> ours;
    for (int i = 0; i < set->GetMeshObjectCount(); ++i) {
        MeshObject* o = set->GetMeshObject(i);
        faces += o->mesh->polygonCount;
        vertices += o->mesh->vertexCount;
        ours.insert(o->name.Get());
    }
    // Pins the count to the model, since two readers could agree on a wrong number.
    ASSERT_EQ(set->GetMeshObjectCount(), 3);
    // A label absent from the output reads as 0 through operator[], so it fails against the
    // nonzero total instead of passing unnoticed.
    EXPECT_EQ(info.counts["Faces"], faces);
    EXPECT_EQ(info.counts["Vertices"], vertices);
    EXPECT_EQ(info.counts["Cameras"], set->cameras.count);
    EXPECT_EQ(info.counts["Lights"], set->GetLightCount());
    EXPECT_EQ(info.counts["Materials"], set->materials.count);
    // One mesh per object and material; each of ours has one material.
    EXPECT_EQ(info.counts["Meshes"], 3);
    ours.insert(set->GetCamera(0)->name.Get());
    ours.insert(set->GetLight(0)->name.Get());
    // Checked one way only: each of our names must appear in the tool's tree, while further nodes
    // there are accepted.
    for (const std::string& name : ours) EXPECT_TRUE(info.nodes.count(name)) << name << "\n" << run.out;
}

}  // namespace
