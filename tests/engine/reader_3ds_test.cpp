/*
 * Checks what loading a 3DS file leaves in an ObjectSet3DS: the scene, meshes, materials, cameras,
 * lights, fog and keyframe nodes. Some tests fill a Model3ds, write it through the fixture and
 * load it again, so reader and writer must agree with each other. Others build chunks by hand with
 * ChunkBuilder3ds, which pins the file's own axes, corner order and key headers apart from the
 * writer. In either case a LoadedSet deletes the loaded contents at the end of its scope, and the
 * fixture is declared before it so that its folder outlives the set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/reader_3ds.h"
#include "reader_3ds_support.h"

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Compares component by component with an absolute tolerance, so tests whose values went through a
// matrix and back pass a wider one, such as 1e-4.
void ExpectVector(const Vector3& v, const Vector3& e, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, e.x, tolerance);
    EXPECT_NEAR(v.y, e.y, tolerance);
    EXPECT_NEAR(v.z, e.z, tolerance);
}

// A failed load still gives a usable object: the error is in loadError, there is no scene, and the
// getters must cope with that. A file holding just the root chunk counts as a success and has an
// empty scene.
TEST(ObjectSet3DS, MissingFileAndRootOnly) {
    Model3dsFixture f;
    ObjectSet3DS missing(f.dir.File("absent.3ds").c_str(), "");
    EXPECT_EQ(missing.loadError, 1u);
    EXPECT_EQ(missing.GetScene(), nullptr);
    EXPECT_TRUE(missing.fileName.IsEmpty());
    // The set makes a library of its own when none is passed, even if the model file cannot be
    // opened.
    EXPECT_NE(missing.textureLibrary, nullptr);
    EXPECT_EQ(missing.GetMeshObject(0), nullptr);

    // An empty 0x4d4d chunk is the smallest input that loads without an error. It tells "no
    // contents" apart from "no file": here the scene exists and the counts are 0.
    ChunkBuilder3ds raw;
    raw.Empty(0x4d4d);
    LoadedSet set(f.Load(f.WriteBytes(raw.bytes)));
    EXPECT_EQ(set->loadError, 0u);
    ASSERT_NE(set->GetScene(), nullptr);
    EXPECT_STREQ(set->GetScene()->name.Get(), "Autodesk3DS");
    EXPECT_EQ(set->GetScene()->firstChild, nullptr);
    EXPECT_EQ(set->GetMeshObjectCount(), 0);
    EXPECT_EQ(set->GetLightCount(), 0);
    EXPECT_EQ(set->GetMeshObject(3), nullptr);
}

// Positions count from the object read last, since each new one goes to the head of the list. A
// negative position gives the head, and one past the end gives null.
TEST(ObjectSet3DS, ListPositions) {
    Model3dsFixture f;
    Model3ds model;
    model.meshes = {Triangle("A"), Triangle("B")};
    LoadedSet set(f.Load(model));
    ASSERT_EQ(set->GetMeshObjectCount(), 2);
    EXPECT_STREQ(set->GetMeshObject(0)->name.Get(), "B") << "the one read last";
    EXPECT_STREQ(set->GetMeshObject(1)->name.Get(), "A");
    EXPECT_STREQ(set->GetMeshObject(-5)->name.Get(), "B");
    EXPECT_EQ(set->GetMeshObject(2), nullptr);
    // Both hang in the scene.
    EXPECT_EQ(set->GetMeshObject(0)->parent, set->GetScene());
    EXPECT_EQ(set->GetMeshObject(1)->scene, set->GetScene());
}

// Sends one mesh with a turned and shifted frame, mappings and two kinds of face through writer
// and reader. Vertices are compared in the mesh's own frame, so the reader has to undo the frame
// that the writer applied.
TEST(ObjectSet3DS, MeshRoundTrip) {
    Model3dsFixture f;
    Model3ds model;
    Model3ds::Material red;
    red.name = "red";
    red.diffuse = {1, 0, 0};
    model.materials.push_back(red);
    Model3ds::Mesh mesh;
    mesh.name = "wall";
    // The third vertex, (-7, 8, 9), is the farthest from the origin and has the largest z. It
    // alone decides the radius, sqrt(49 + 64 + 81) or about 13.93, and boundsMax.z, 9.
    mesh.vertices = {{1, 2, 3}, {4, -5, 6}, {-7, 8, 9}, {0, 0, 1}};
    mesh.uvs = {{0.25f, 0.75f}, {0.05f, 0.5f}, {0.95f, 0.1f}, {0.9f, 0.2f}};
    Model3ds::Face a, b;
    a.corners[0] = 0, a.corners[1] = 1, a.corners[2] = 2;
    a.material = "red";
    b.corners[0] = 1, b.corners[1] = 2, b.corners[2] = 3;
    // Face b names no material and sets the wrap flag, so it covers both the default material and
    // the moving of mappings across the seam.
    b.wrapU = true;
    mesh.faces = {a, b};
    // Three different angles and an offset with mixed signs, so that a transposed or wrongly
    // inverted matrix cannot pass by symmetry.
    mesh.frame = RotationMatrix(0.3f, -0.7f, 1.1f);
    mesh.frame.SetRow(3, {10, -20, 30});
    model.meshes.push_back(mesh);

    LoadedSet set(f.Load(model));
    MeshObject* object = set->GetMeshObject(0);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->name.Get(), "wall");
    Mesh* m = object->mesh;
    ASSERT_EQ(m->vertexCount, 4);
    ASSERT_EQ(m->polygonCount, 2);
    // The mesh matrix takes the stored world positions back into the own frame.
    for (int i = 0; i < 4; ++i) ExpectVector(m->vertices[i].position, mesh.vertices[size_t(i)], 1e-4f);
    // IndexOf turns a corner's vertex pointer back into its index. The order is unchanged because
    // the writer's reversal and the reader's cancel out.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m->IndexOf(m->polygons[0].corners[c]), c) << "corner order";
    EXPECT_FLOAT_EQ(m->polygons[0].uv[0].u, 0.25f);
    EXPECT_FLOAT_EQ(m->polygons[0].uv[0].v, 0.75f);
    // Face b spans the seam in u (0.05 .. 0.95 with the wrap flag): 0.05 moves to 1.05.
    EXPECT_FLOAT_EQ(m->polygons[1].uv[0].u, 1.05f);
    // The two values near 1 stay where they are. The face then spans 0.9 to 1.05 instead of
    // running backwards over nearly the whole texture.
    EXPECT_FLOAT_EQ(m->polygons[1].uv[1].u, 0.95f);
    EXPECT_FLOAT_EQ(m->polygons[1].uv[2].u, 0.9f);
    ASSERT_EQ(set->materials.count, 1);
    Material* material = set->materials.Get(0);
    EXPECT_EQ(m->polygons[0].material, material);
    // A face without a material points at the one shared default, which is not part of the set's
    // materials; the count above stays 1.
    EXPECT_EQ(m->polygons[1].material, &default_face_material);
    EXPECT_FLOAT_EQ(material->r, 1.0f);
    EXPECT_FLOAT_EQ(material->g, 0.0f);
    // Normals and bounds are made by the load.
    Vector3 n = TriangleNormal(mesh.vertices[0], mesh.vertices[1], mesh.vertices[2]);
    n.Normalize();
    ExpectVector(m->polygons[0].normal, n, 1e-4f);
    EXPECT_NEAR(object->boundsMax.z, 9, 1e-4f);
    EXPECT_NEAR(object->radius, std::sqrt(49.0f + 64 + 81), 1e-3f);
    // The mesh frame is taken off the vertices and does not turn up in the object's rotation,
    // which stays the identity when no keyframe node sets it.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(object->rotation[i], IdentityMatrix()[i]);
}

TEST(ObjectSet3DS, ConventionsOfTheFile) {
    // Raw chunks in the file's own terms: a vertex (1, 2, 3), a face (0, 1, 2), a mapping
    // (0.25, 0.75).
    ChunkBuilder3ds raw;
    // Each Begin is closed by one End, innermost first. The sub-chunks 0x4110, 0x4140 and 0x4120
    // are closed on their own, and the four calls at the bottom close 0x4100, 0x4000, 0x3d3d and
    // 0x4d4d.
    raw.Begin(0x4d4d);
    raw.Begin(0x3d3d);
    raw.Begin(0x4000);
    raw.String("tri");
    raw.Begin(0x4100);
    raw.Begin(0x4110);
    raw.U16(3);
    raw.Vector({1, 2, 3});
    raw.Vector({0, 0, 0});
    raw.Vector({0, 0, 1});
    raw.End();
    raw.Begin(0x4140);
    // One mapping pair for each vertex, so this count matches the vertex count above.
    raw.U16(3);
    for (int i = 0; i < 3; ++i) {
        raw.Float(0.25f);
        raw.Float(0.75f);
    }
    raw.End();
    raw.Begin(0x4120);
    raw.U16(1);
    // A face is four words: the three corner indices and a flag word, here 0.
    raw.U16(0), raw.U16(1), raw.U16(2), raw.U16(0);
    raw.End();
    raw.End();
    raw.End();
    raw.End();
    raw.End();
    Model3dsFixture f;
    LoadedSet set(f.Load(f.WriteBytes(raw.bytes)));
    Mesh* m = set->GetMeshObject(0)->mesh;
    // The reader maps (x, y, z) to (-x, z, -y), so (1, 2, 3) becomes (-1, 3, -2). This mapping
    // mirrors space, which would turn every face over; the corners are therefore read in reverse,
    // 2, 1, 0.
    ExpectVector(m->vertices[0].position, {-1, 3, -2});
    EXPECT_EQ(m->IndexOf(m->polygons[0].corners[0]), 2);
    EXPECT_EQ(m->IndexOf(m->polygons[0].corners[1]), 1);
    EXPECT_EQ(m->IndexOf(m->polygons[0].corners[2]), 0);
    EXPECT_FLOAT_EQ(m->polygons[0].uv[0].u, 0.25f);
    // The v coordinate changes sign. With a repeating texture -0.75 falls on the same place as 1 -
    // 0.75 = 0.25, which is v counted from the other edge.
    EXPECT_FLOAT_EQ(m->polygons[0].uv[0].v, -0.75f);
}

// Shows how transparency and the additive flag together choose the blend factors. Transparency is
// a percentage and gives alpha = 1 - t / 100, so 30 gives 0.7. Any transparency here moves the
// source factor from 1 to 4, while additive sets the destination factor to 1 whatever the
// transparency.
TEST(ObjectSet3DS, MaterialRoundTrip) {
    struct Case {
        int transparency;
        bool additive, twoSided;
        int shading;
        int src, dst;
        float alpha;
        // The loaded field is a yes or no and not the percentage: 30 and 100 both give 1.
        int transparencyField;
    } cases[] = {
        {0, false, false, 2, 1, 0, 1.0f, 0},
        {30, false, true, 1, 4, 5, 0.7f, 1},
        {0, true, false, 2, 1, 1, 1.0f, 0},
        {100, true, false, 2, 4, 1, 0.0f, 1},
    };
    for (const Case& c : cases) {
        Model3ds model;
        Model3ds::Material m;
        m.name = "glass";
        m.diffuse = {0.2f, 0.4f, 1.0f};
        m.transparency = c.transparency;
        m.additive = c.additive;
        m.twoSided = c.twoSided;
        m.shading = c.shading;
        model.materials.push_back(m);
        Model3dsFixture f;
        LoadedSet set(f.Load(model));
        ASSERT_EQ(set->materials.count, 1);
        Material* loaded = set->materials.Get(0);
        EXPECT_STREQ(loaded->name.Get(), "glass");
        // The colours are chosen as whole 255ths, 0.2 * 255 = 51 and 0.4 * 255 = 102, so they
        // survive being stored as bytes and the tight tolerance holds.
        EXPECT_NEAR(loaded->r, 51 / 255.0f, 1e-6f);
        EXPECT_NEAR(loaded->g, 102 / 255.0f, 1e-6f);
        EXPECT_NEAR(loaded->b, 1.0f, 1e-6f);
        EXPECT_EQ(loaded->srcBlend, c.src) << c.transparency << (c.additive ? " additive" : "");
        EXPECT_EQ(loaded->dstBlend, c.dst);
        EXPECT_FLOAT_EQ(loaded->alpha, c.alpha);
        EXPECT_EQ(loaded->transparency, c.transparencyField);
        EXPECT_EQ((loaded->flags & MATERIAL_TWO_SIDED) != 0, c.twoSided);
        EXPECT_EQ(loaded->shadeMode, c.shading);
    }
}

// Covers cameras with and without stored ranges, and the joining of a camera to its target. The
// camera node and the target node share the name "tele"; only their kind tells them apart.
TEST(ObjectSet3DS, CameraRoundTripAndTarget) {
    Model3dsFixture f;
    Model3ds model;
    Model3ds::Camera wide;
    wide.name = "wide";
    wide.fieldOfView = 1.0f;  // a lens of 90 degrees
    wide.writeRanges = false;
    Model3ds::Camera tele;
    tele.name = "tele";
    tele.fieldOfView = 3.5f;
    tele.farDistance = 4000;
    model.cameras = {wide, tele};
    Model3ds::Node camera, target;
    camera.kind = Model3ds::NodeKind::Camera;
    camera.name = "tele";
    camera.id = 0;
    camera.position.push_back({0, {0, 0, 0}, {}});
    target.kind = Model3ds::NodeKind::Target;
    target.name = "tele";
    target.id = 1;
    // The target's first position key becomes the place of the node that the camera looks at.
    target.position.push_back({0, {0, 0, 100}, {}});
    model.nodes = {camera, target};
    LoadedSet set(f.Load(model));
    ASSERT_EQ(set->cameras.count, 2);
    // The camera read last comes first, as with meshes: "tele" is at 0 and "wide" at 1.
    CameraNode* t = set->GetCamera(0);
    CameraNode* w = set->GetCamera(1);
    EXPECT_STREQ(w->name.Get(), "wide");
    EXPECT_NEAR(w->fieldOfView, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(w->farDistance, 1000) << "no ranges: far 1000";
    EXPECT_NEAR(t->fieldOfView, 3.5f, 1e-4f);
    EXPECT_FLOAT_EQ(t->farDistance, 4000);
    ASSERT_NE(t->lookAtTarget, nullptr);
    EXPECT_STREQ(t->lookAtTarget->name.Get(), "tele");
    EXPECT_EQ(w->lookAtTarget, nullptr);
    ExpectVector(t->lookAtTarget->position, {0, 0, 100});
    // After an update the camera faces its target.
    set->GetScene()->lookAtTarget = nullptr;
    t->lookAtTarget->position = {100, 0, 0};
    set->GetScene()->Update();
    // Row 2 of a world matrix is the forward axis. With the camera at the origin and the target at
    // (100, 0, 0) it has to be (1, 0, 0) after a single update.
    ExpectVector(t->world.Row(2), {1, 0, 0});
}

TEST(ObjectSet3DS, OmniLights) {
    Model3dsFixture f;
    Model3ds model;
    Model3ds::Light plain;
    plain.name = "plain";
    plain.position = {1, 2, 3};
    // With the optional parts left out, the values expected below for this light are the defaults:
    // white, range 300 and intensity 3.96.
    plain.writeColour = plain.writeRanges = plain.writeIntensity = false;
    Model3ds::Light lamp;
    lamp.name = "lamp";
    lamp.colour = {1, 0.5f, 0.25f};
    lamp.range = 750;
    lamp.innerRange = 50;
    lamp.intensity = 1.8f;
    model.lights = {plain, lamp};
    LoadedSet set(f.Load(model));
    ASSERT_EQ(set->GetLightCount(), 2);
    LightNode* l = set->GetLight(0);
    LightNode* p = set->GetLight(1);
    EXPECT_EQ(p->colour, Vector3(1, 1, 1));
    EXPECT_FLOAT_EQ(p->range, 300);
    // The radius follows the range, so scene culling reaches as far as the light does.
    EXPECT_FLOAT_EQ(p->radius, 300);
    EXPECT_NEAR(p->intensity, 3.96f, 1e-5f);
    EXPECT_FLOAT_EQ(p->innerRange, 10) << "the constructor's";
    ExpectVector(p->position, {1, 2, 3});
    // An exact comparison. 0.5 is not a whole number of 255ths, so this would fail if light
    // colours passed through bytes as the material colours do.
    EXPECT_EQ(l->colour, Vector3(1, 0.5f, 0.25f));
    EXPECT_FLOAT_EQ(l->range, 750);
    EXPECT_NEAR(l->intensity, 1.8f, 1e-5f);
    // The falloff is derived, intensity / range: 1.8 / 750 = 0.0024.
    EXPECT_NEAR(l->falloff, 1.8f / 750, 1e-7f);
    EXPECT_EQ(l->lightKind, LIGHT_POINT);
    EXPECT_EQ(l->parent, set->GetScene());
}

// Loads three models: fog switched on with a colour, fog present but not switched on, and fog
// without a colour. Each is written under its own name because they share one folder.
TEST(ObjectSet3DS, Fog) {
    Model3dsFixture f;
    Model3ds model;
    model.fog.present = true;
    model.fog.enabled = true;
    model.fog.colour = {0.1f, 0.2f, 0.3f};
    LoadedSet set(f.Load(model));
    const FogSettings& fog = set->GetScene()->fog;
    EXPECT_EQ(fog.enabled, 1);
    EXPECT_FLOAT_EQ(fog.r, 0.1f);
    EXPECT_FLOAT_EQ(fog.b, 0.3f);
    EXPECT_FLOAT_EQ(fog.start, 0.5f);

    Model3ds off;
    off.fog.present = true;
    LoadedSet second(f.Load(f.Write(off, "off.3ds")));
    EXPECT_EQ(second->GetScene()->fog.enabled, 0);
    EXPECT_FLOAT_EQ(second->GetScene()->fog.g, 0.5f);

    // A fog chunk without a colour sub-chunk is mid grey.
    Model3ds plain;
    plain.fog.present = true;
    plain.fog.enabled = true;
    plain.fog.writeColour = false;
    LoadedSet third(f.Load(f.Write(plain, "plain.3ds")));
    const FogSettings& grey = third->GetScene()->fog;
    EXPECT_EQ(grey.enabled, 1);
    EXPECT_EQ(grey.r, 0.5f);
    EXPECT_EQ(grey.g, 0.5f);
    EXPECT_EQ(grey.b, 0.5f);
}

// Makes a keyframe node of the default kind, which is tied to a mesh by its name. A parent of
// 0xffff means none; otherwise it is the id of another node and not its place in the list.
Model3ds::Node ObjectNode(const std::string& name, uint16_t id, uint16_t parent) {
    Model3ds::Node node;
    node.name = name;
    node.id = id;
    node.parent = parent;
    return node;
}

// Builds body, shoulder, arm as a chain of parents, with the shoulder a dummy that has no mesh,
// plus a loose node. It checks that pivots come off the vertices, that first keys give the resting
// pose and that ids lead to the right parents.
TEST(ObjectSet3DS, KeyframeNodesWithParentsAndPivots) {
    Model3dsFixture f;
    Model3ds model;
    model.endFrame = 240;
    model.meshes = {Triangle("body"), Triangle("arm"), Triangle("loose")};
    Model3ds::Node body = ObjectNode("body", 0, 0xffff);
    body.hasPivot = true;
    // Not zero in any axis, so vertices from which the pivot was not removed would be off by 5 and
    // fail.
    body.pivot = {5, 5, 5};
    body.position.push_back({0, {100, 0, 0}, {}});
    Quaternion turn;
    turn.SetAxisAngle({0, 1, 0}, pi / 2);
    body.rotation.push_back({0, turn, {}});
    Model3ds::Node arm = ObjectNode("arm", 1, 7);  // under the dummy
    arm.position.push_back({0, {0, 2, 0}, {}});
    arm.roll.push_back({0, 0.25f, {}});
    // A dummy has an empty node name and carries its real one in dummyName, which the loaded node
    // takes as its name.
    Model3ds::Node dummy = ObjectNode("", 7, 0);
    dummy.dummyName = "shoulder";
    Model3ds::Node loose = ObjectNode("loose", 2, 99);  // names no node
    model.nodes = {body, dummy, arm, loose};
    LoadedSet set(f.Load(model));

    EXPECT_EQ(set->endFrame, 240);
    MeshObject* b = nullptr;
    MeshObject* a = nullptr;
    MeshObject* l = nullptr;
    // The objects are found by name, so this test does not rest on their order in the list.
    for (int i = 0; i < 3; ++i) {
        MeshObject* o = set->GetMeshObject(i);
        std::string name = o->name.Get();
        if (name == "body") b = o;
        if (name == "arm") a = o;
        if (name == "loose") l = o;
    }
    ASSERT_TRUE(a && b && l);
    // The writer stored the vertices with the pivot, the reader took it off again.
    ExpectVector(b->mesh->vertices[0].position, {0, 0, 0}, 1e-5f);
    ExpectVector(b->mesh->vertices[1].position, {1, 0, 0}, 1e-5f);
    ExpectVector(b->position, {100, 0, 0});
    Matrix4 expected;
    turn.ToMatrix(expected);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(b->rotation[i], expected[i], 1e-5f);
    EXPECT_EQ(b->parent, set->GetScene());

    ASSERT_NE(a->parent, nullptr);
    EXPECT_STREQ(a->parent->name.Get(), "shoulder");
    EXPECT_EQ(a->parent->parent, b) << "the dummy hangs under node 0";
    EXPECT_EQ(a->scene, set->GetScene());
    ExpectVector(a->position, {0, 2, 0});
    Matrix4 roll = RotationMatrix(0, 0, 0.25f);
    // Elements 0 to 10 hold the rotation part of the matrix. The position row begins at 12 and is
    // left out.
    for (int i = 0; i < 11; ++i) EXPECT_NEAR(a->rotation[i], roll[i], 1e-5f);
    EXPECT_EQ(l->parent, set->GetScene()) << "a parent id that names no node";

    // A second load of a file without a keyframer does not keep that end frame.
    Model3ds still;
    still.meshes = {Triangle("x")};
    LoadedSet second(f.Load(f.Write(still, "still.3ds")));
    EXPECT_EQ(second->endFrame, 0);
}

// The file may name parents in a circle: a under b, b under a, and a node under itself. The link
// that would close a loop is refused and that node stays under the scene, so nothing drops out of
// the walk.
TEST(ObjectSet3DS, ParentCyclesAreRefused) {
    Model3dsFixture f;
    Model3ds model;
    model.meshes = {Triangle("a"), Triangle("b"), Triangle("self")};
    model.nodes = {ObjectNode("a", 0, 1), ObjectNode("b", 1, 0), ObjectNode("self", 2, 2)};
    LoadedSet set(f.Load(model));
    Scene* scene = set->GetScene();
    int underScene = 0;
    for (int i = 0; i < 3; ++i) {
        MeshObject* o = set->GetMeshObject(i);
        EXPECT_EQ(o->scene, scene);
        if (o->parent == scene) ++underScene;
    }
    EXPECT_EQ(underScene, 2) << "one of the loop's pair and the node that names itself";
    scene->Update();  // finishes: no loop left
    // Declared after the set, so it leaves the scene before the set's contents are deleted.
    CameraNode camera;
    camera.Attach(scene);
    scene->CollectVisible(&camera);
    // All three objects are reached once each, including the one that hangs under its partner.
    EXPECT_EQ(Scene::ListLength(scene->renderList), 3);
}

// Builds a file with one object and one track of the given type. Each entry of keys holds the raw
// floats that follow a key's header, so a caller that sets a flag for an extra float must put that
// float first.
ChunkBuilder3ds KeyTrackFile(uint16_t trackId, const std::vector<std::vector<float>>& keys, uint32_t flags = 0) {
    // An object "n" with a one-vertex mesh and an object track with the given keys.
    ChunkBuilder3ds raw;
    raw.Begin(0x4d4d);
    raw.Begin(0x3d3d);
    raw.Begin(0x4000);
    raw.String("n");
    raw.Begin(0x4100);  // a mesh with two vertices
    raw.Begin(0x4110);
    raw.U16(2);
    raw.Vector({1, 2, 3});
    raw.Vector({0, 0, 0});
    raw.End();
    raw.End();
    raw.End();
    raw.End();
    raw.Begin(0xb000);
    raw.Begin(0xb002);
    raw.Begin(0xb010);
    raw.String("n");
    // The last word is the parent, 0xffff for none.
    raw.U16(0), raw.U16(0), raw.U16(0xffff);
    raw.End();
    raw.Begin(0xb013);  // the pivot, in the file's axes
    raw.Vector({1, 2, 3});
    raw.End();
    raw.Begin(trackId);
    raw.U16(0), raw.U32(0), raw.U32(0);
    raw.U32(uint32_t(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        // Keys lie ten frames apart: 0, 10, 20. The header is a 32-bit frame and a 16-bit flag
        // word, written here as 16 + 32 bits. The lower half of flags therefore lands in the
        // frame's upper half, and its upper half is the flag word.
        raw.U16(uint16_t(i * 10));
        raw.U32(flags);
        for (float v : keys[i]) raw.Float(v);
    }
    raw.End();
    raw.End();
    raw.End();
    raw.End();
    return raw;
}

// Each rotation key turns on from the key before it. The reader has to add them up: 90 degrees at
// frame 0, then 90 more makes 180 at frame 10.
TEST(ObjectSet3DS, RotationKeysAreRelative) {
    // Two keys of 90 degrees about the file's z axis (the engine's y).
    ChunkBuilder3ds raw = KeyTrackFile(0xb021, {{pi / 2, 0, 0, 1}, {pi / 2, 0, 0, 1}});
    Model3dsFixture f;
    LoadedSet set(f.Load(f.WriteBytes(raw.bytes)));
    ASSERT_EQ(set->nodes.count, 1);
    KeyframeNode* node = set->nodes.Get(0);
    ASSERT_NE(node->rotationTrack, nullptr);
    ASSERT_NE(node->object, nullptr);
    // SetFrame works the tracks out for that frame and writes the result into the node's object,
    // which is why the object's rotation is read afterwards.
    set->SetFrame(10);
    // Half a turn in all at the second key.
    ExpectVector(RotatedVector({1, 0, 0}, node->object->rotation), {-1, 0, 0}, 1e-5f);
    set->SetFrame(0);
    Vector3 quarter = RotatedVector({1, 0, 0}, node->object->rotation);
    // A quarter turn about y takes x onto the z axis. The sign is left open, so this checks the
    // angle and not the sense of the turn.
    EXPECT_NEAR(std::fabs(quarter.z), 1.0f, 1e-5f);
    EXPECT_NEAR(quarter.y, 0.0f, 1e-5f);
}

TEST(ObjectSet3DS, KeyHeaderFlagsReadExtraFloats) {
    // Bit 16 of the header word (the flag word's bit 0): one float of tension before the
    // value; a bit of the frame's upper half reads a float that is dropped.
    ChunkBuilder3ds raw = KeyTrackFile(0xb020, {{0.5f, 1, 2, 3}, {0.5f, 4, 5, 6}}, 1u << 16);
    Model3dsFixture f;
    LoadedSet set(f.Load(f.WriteBytes(raw.bytes)));
    KeyframeNode* node = set->nodes.Get(0);
    ASSERT_NE(node->positionTrack, nullptr);
    ASSERT_EQ(node->positionTrack->KeyCount(), 2);
    // A mesh with no faces keeps its counted vertices unfilled (at the origin); the node's
    // pivot, (1, 2, 3) in the file, then came off them.
    Mesh* mesh = set->GetMeshObject(0)->mesh;
    ASSERT_EQ(mesh->vertexCount, 2);
    EXPECT_EQ(mesh->polygonCount, 0);
    // The origin minus the pivot in engine axes, (-1, 3, -2), gives (1, -3, 2).
    ExpectVector(mesh->vertices[1].position, {1, -3, 2});
    auto* first = static_cast<PositionKey*>(node->positionTrack->firstKey);
    EXPECT_FLOAT_EQ(first->tension, 0.5f);
    ExpectVector(first->value, {-1, 3, -2});

    // The 9 must be read and thrown away. If it were taken as the first coordinate, the value
    // would be (9, 1, 2) in the file and (-9, 2, -1) here.
    ChunkBuilder3ds dropped = KeyTrackFile(0xb020, {{9, 1, 2, 3}}, 1u << 3);
    LoadedSet second(f.Load(f.WriteBytes(dropped.bytes, "dropped.3ds")));
    auto* key = static_cast<PositionKey*>(second->nodes.Get(0)->positionTrack->firstKey);
    EXPECT_FLOAT_EQ(key->tension, 0);
    ExpectVector(key->value, {-1, 3, -2});
}

// Sends all three kinds of track through writer and reader, with spline settings on some keys and
// none on others.
TEST(ObjectSet3DS, TrackRoundTrip) {
    Model3dsFixture f;
    Model3ds model;
    model.meshes = {Triangle("n")};
    Model3ds::Node node = ObjectNode("n", 0, 0xffff);
    // Five different values, so that two settings swapped in the file would show.
    Model3ds::Spline spline{0.5f, -0.25f, 0.125f, 0.75f, 0.3f};
    node.position = {{0, {1, 2, 3}, spline}, {20, {4, 5, 6}, {}}};
    Quaternion q1, q2;
    q1.SetAxisAngle(NormalizedVector({1, 2, 3}), 0.7f);
    q2.SetAxisAngle(NormalizedVector({-3, 1, 0.5f}), 2.9f);
    node.rotation = {{0, q1, {}}, {15, q2, spline}};
    node.roll = {{0, -0.4f, {}}};
    model.nodes = {node};
    LoadedSet set(f.Load(model));
    KeyframeNode* k = set->nodes.Get(0);
    ASSERT_EQ(k->positionTrack->KeyCount(), 2);
    auto* p0 = static_cast<PositionKey*>(k->positionTrack->firstKey);
    EXPECT_FLOAT_EQ(p0->tension, 0.5f);
    EXPECT_FLOAT_EQ(p0->continuity, -0.25f);
    EXPECT_FLOAT_EQ(p0->bias, 0.125f);
    EXPECT_FLOAT_EQ(p0->easeTo, 0.75f);
    EXPECT_FLOAT_EQ(p0->easeFrom, 0.3f);
    auto* p1 = static_cast<PositionKey*>(k->positionTrack->lastKey);
    EXPECT_EQ(p1->frame, 20);
    ExpectVector(p1->value, {4, 5, 6});
    auto* r0 = static_cast<RotationKey*>(k->rotationTrack->firstKey);
    auto* r1 = static_cast<RotationKey*>(k->rotationTrack->lastKey);
    // A quaternion and its negative are the same rotation, so the cosine may be 1 or -1. The keys
    // are compared with the absolute q1 and q2, although the file stores each turn relative to the
    // last.
    EXPECT_NEAR(std::fabs(r0->rotation.CosAngle(q1)), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(r1->rotation.CosAngle(q2)), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(static_cast<ScalarKey*>(k->rollTrack->firstKey)->value, -0.4f);
}

}  // namespace
