#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "common/recording_device.h"
#include "engine/camera_node.h"
#include "engine/geometry_fixtures.h"
#include "engine/light_node.h"
#include "engine/material.h"
#include "engine/mesh_object.h"
#include "engine/screen_rect.h"

namespace {

// A unit cube's corners as a mesh of one quad, enough for bounds.
void MakeBox(MeshObject& o, float half) {
    delete o.mesh;
    o.mesh = new Mesh(8, 1);
    for (int i = 0; i < 8; ++i)
        o.mesh->vertices[i].position = {i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half};
    o.mesh->polygons[0].Resize(4);
    for (int c = 0; c < 4; ++c) o.mesh->polygons[0].corners[c] = o.mesh->vertices + c;
    o.Update();
}

struct Stage {
    Scene scene;
    CameraNode camera;
    RecordingDevice device;
    Stage() {
        camera.Attach(&scene);
        device.Open(640, 480);
    }
    void Frame() {
        scene.Update();
        scene.CollectVisible(&camera);
        device.log.clear();
        device.drawnMeshes.clear();
        scene.Render(&device, &camera);
    }
};

TEST(MeshObject, OnScreenTest) {
    Stage s;
    MeshObject object;
    MakeBox(object, 1);
    object.Attach(&s.scene);
    struct Case {
        Vector3 at;
        bool drawn;
        const char* what;
    } cases[] = {
        {{0, 0, 50}, true, "in front"},
        {{-100, 0, 50}, false, "wholly left of the viewport"},
        {{-50 / (1.5707964f * 0.75f), 0, 50}, true, "straddling the left edge"},
        {{0, 200, 50}, false, "wholly above"},
        {{0, 0, -50}, false, "behind the eye: mirrored onto the screen, rejected by depth"},
        // Its corners behind the eye project to the far left and are mirrored to the right,
        // where the corners in front already lie: nothing of it is on the screen.
        {{4, 0, 0.8f}, false, "straddling the eye plane beside the camera"},
        {{0, 0, 0.8f}, true, "straddling the eye plane straight ahead"},
        {{0, 0, 1300}, false, "beyond the far distance"},
    };
    for (const Case& c : cases) {
        object.position = c.at;
        s.scene.Update();
        s.scene.renderedCount = 0;
        s.device.log.clear();
        s.device.drawnMeshes.clear();
        s.device.SetWorldMatrix(&object.world);
        EXPECT_EQ(object.IsOnScreen(&s.device, &s.camera), c.drawn) << c.what;
        EXPECT_EQ(object.Render(&s.device, &s.camera) != 0, c.drawn) << c.what;
        EXPECT_EQ(s.scene.renderedCount, c.drawn ? 1 : 0) << c.what;
        EXPECT_EQ(s.device.drawnMeshes.size(), c.drawn ? 1u : 0u) << c.what;
    }
}

TEST(MeshObject, LightsThatReachIt) {
    Stage s;
    MeshObject object;
    MakeBox(object, 1);
    // One corner pushed out to (0, 0, 2) gives a radius of exactly 2, so the distance to a
    // light at the sum of the radii is exact in float and lands on the edge itself.
    object.mesh->vertices[7].position = {0, 0, 2};
    object.Update();
    ASSERT_EQ(object.radius, 2.0f);
    object.position = {0, 0, 50};
    object.Attach(&s.scene);
    PointLight near, edge;
    near.Attach(&s.scene);
    edge.Attach(&s.scene);
    ASSERT_EQ(edge.radius, 100.0f);
    near.position = {0, 0, 50 + near.radius + object.radius - 0.5f};
    edge.position = {0, 0, 152};
    DirectionalLight sun;
    sun.Attach(&s.scene);
    sun.position = {0, 1e5f, 0};
    s.Frame();
    ASSERT_EQ(s.device.lights.size(), 2u);
    EXPECT_EQ(s.device.lights[0], &sun);
    EXPECT_EQ(s.device.lights[1], &near) << "exactly the sum of the radii away is not added";

    object.lightMask = 0;
    s.Frame();
    EXPECT_TRUE(s.device.lights.empty());
    EXPECT_EQ(s.device.Calls("ClearLights").size(), 1u);
    EXPECT_EQ(s.device.drawnMeshes.size(), 1u) << "still drawn, lit by nothing";

    object.lightMask = 4;
    sun.lightMask = 4 | 8;
    near.lightMask = 8;
    s.Frame();
    ASSERT_EQ(s.device.lights.size(), 1u);
    EXPECT_EQ(s.device.lights[0], &sun);
}

TEST(MeshObject, DrawModes) {
    Stage s;
    MeshObject object;
    MakeBox(object, 1);
    object.position = {0, 0, 50};
    object.Attach(&s.scene);

    object.drawMode = DRAW_HIDDEN;
    s.Frame();
    EXPECT_EQ(s.scene.renderedCount, 0);
    EXPECT_TRUE(s.device.Calls("SetWorldMatrix").empty());
    EXPECT_EQ(object.Render(&s.device, &s.camera), 1);
    EXPECT_EQ(object.Render(nullptr, &s.camera), 0);

    object.drawMode = DRAW_WIREFRAME;
    s.Frame();
    EXPECT_TRUE(s.device.drawnMeshes.empty());
    EXPECT_TRUE(s.device.Calls("ClearLights").empty());
    EXPECT_EQ(s.device.Calls("Begin 3").size(), 1u);
    EXPECT_EQ(s.device.Calls("Vertex").size(), 6u) << "four corners, the first again, the end";

    object.drawMode = DRAW_SOLID;
    object.debugFlags = DEBUG_BOX | DEBUG_SPHERE | DEBUG_AXES;
    s.Frame();
    EXPECT_EQ(s.device.Calls("DrawLines 2").size(), 12u + 3u);
    EXPECT_EQ(s.device.Calls("Begin 3").size(), 3u) << "three circles";
    s.scene.debugMask = DEBUG_AXES;
    s.Frame();
    EXPECT_EQ(s.device.Calls("DrawLines 2").size(), 3u);
}

// A mesh whose polygon normals alone were made (the per-frame animation) gets its vertex
// normals when it is drawn, the same as a whole ComputeNormals gives; one off the screen
// keeps them stale.
TEST(MeshObject, StaleVertexNormalsAreMadeWhenTheMeshIsDrawn) {
    Stage s;
    std::unique_ptr<MeshObject> object(MakeObject(MakePolygonMesh(GridPolygons(-10, -10, 10, 10, 3, 0))));
    object->position = {0, -5, 50};
    object->Attach(&s.scene);
    Mesh& mesh = *object->mesh;
    for (int32_t i = 0; i < mesh.vertexCount; i += 4) mesh.vertices[i].position.y += float(i % 3) - 1.5f;
    Mesh expected(mesh);
    expected.ComputeNormals();
    mesh.ComputePolygonNormals();
    EXPECT_TRUE(mesh.vertexNormalsStale);
    auto same = [&] {
        for (int32_t i = 0; i < mesh.vertexCount; ++i)
            if (!(mesh.vertices[i].normal == expected.vertices[i].normal)) return false;
        return true;
    };
    ASSERT_FALSE(same()) << "the bent vertices' normals were stale";

    object->position = {0, -5, -50};  // behind the eye
    s.Frame();
    EXPECT_TRUE(s.device.drawnMeshes.empty());
    EXPECT_TRUE(mesh.vertexNormalsStale);

    object->position = {0, -5, 50};
    s.Frame();
    ASSERT_EQ(s.device.drawnMeshes.size(), 1u);
    EXPECT_FALSE(mesh.vertexNormalsStale);
    EXPECT_TRUE(same());
    for (int32_t i = 0; i < mesh.polygonCount; ++i) EXPECT_TRUE(mesh.polygons[i].normal == expected.polygons[i].normal);
    object->Detach();
}

// Vertices that moved (the per-frame animation) leave both kinds of normal to the drawing:
// a mesh drawn afterwards has the normals a whole ComputeNormals gives, one off the screen
// keeps them stale.
TEST(MeshObject, MovedVerticesGetBothNormalsWhenTheMeshIsDrawn) {
    Stage s;
    std::unique_ptr<MeshObject> object(MakeObject(MakePolygonMesh(GridPolygons(-10, -10, 10, 10, 3, 0))));
    object->position = {0, -5, -50};  // behind the eye
    object->Attach(&s.scene);
    Mesh& mesh = *object->mesh;
    for (int32_t i = 0; i < mesh.vertexCount; i += 4) mesh.vertices[i].position.y += float(i % 3) - 1.5f;
    mesh.PositionsChanged();
    Mesh expected(mesh);
    expected.ComputeNormals();
    s.Frame();
    EXPECT_TRUE(s.device.drawnMeshes.empty());
    EXPECT_TRUE(mesh.polygonNormalsStale);

    object->position = {0, -5, 50};
    s.Frame();
    ASSERT_EQ(s.device.drawnMeshes.size(), 1u);
    EXPECT_FALSE(mesh.polygonNormalsStale);
    EXPECT_FALSE(mesh.vertexNormalsStale);
    for (int32_t i = 0; i < mesh.polygonCount; ++i) EXPECT_TRUE(mesh.polygons[i].normal == expected.polygons[i].normal);
    for (int32_t i = 0; i < mesh.vertexCount; ++i) EXPECT_TRUE(mesh.vertices[i].normal == expected.vertices[i].normal);
    object->Detach();
}

TEST(MeshObject, SharersLeaveTheTemplateIntact) {
    auto source = std::make_unique<MeshObject>(3, 1);
    source->name.Assign("pellet");
    source->mesh->vertices[1].position = {4, 0, 0};
    Mesh* mesh = source->mesh;
    {
        MeshObject a, b;
        a.ShareFrom(source.get());
        b.ShareFrom(source.get());
        EXPECT_EQ(a.mesh, mesh);
        EXPECT_EQ(b.lodList, source->lodList);
        EXPECT_STREQ(a.name.Get(), "pellet");
        EXPECT_FLOAT_EQ(a.radius, 4.0f);
        EXPECT_FALSE(a.OwnsMesh());
    }
    EXPECT_EQ(source->mesh, mesh);
    EXPECT_FLOAT_EQ(source->mesh->vertices[1].position.x, 4.0f);
    source.reset();  // frees the mesh once (the sanitizer build would see a second time)
}

// Writes down each drawn mesh with the world matrix's position it was drawn under.
class MeshListDevice : public RecordingDevice {
public:
    void DrawMesh(Mesh* mesh) override {
        RecordingDevice::DrawMesh(mesh);
        drawn.push_back({mesh, worldMatrix.Translation()});
    }
    std::vector<std::pair<Mesh*, Vector3>> drawn;
};

// Every mesh of the tree, those below other nodes, hidden ones and levels of detail too, and
// those of the objects outside it that are given (a pooled copy not in use; a null is
// skipped), is drawn once under its own world matrix, with the scene's fog and ambient light,
// and the transparent polygons are flushed.
TEST(PrepareSceneDrawing, DrawsEveryMeshOfTheTreeOnceUnderItsWorldMatrix) {
    Scene scene;
    scene.ambient = {0.3f, 0.2f, 0.1f};
    SceneNode holder;
    holder.position = {5, 0, 0};
    holder.Attach(&scene);
    MeshObject below, pooled, far;
    MakeBox(below, 1);
    MakeBox(pooled, 1);
    MakeBox(far, 1);
    below.position = {0, 2, 0};
    below.Attach(&holder);
    pooled.flags |= NODEFLAG_HIDDEN;
    pooled.drawMode = DRAW_HIDDEN;
    pooled.position = {0, 0, 7};
    pooled.Attach(&scene);
    Mesh nearMesh;
    far.lodList->head = new LodEntry{nullptr, &nearMesh, 1};
    far.position = {-3, 0, 0};
    far.Attach(&scene);
    PointLight lamp;
    lamp.Attach(&scene);
    scene.Update();
    MeshObject away;
    MakeBox(away, 1);
    away.world.SetRow(3, {0, -4, 0});  // where it was last shown
    MeshObject* const more[] = {&away, nullptr};

    MeshListDevice device;
    device.Open(640, 480);
    PrepareSceneDrawing(&device, &scene, more);
    std::vector<std::pair<Mesh*, Vector3>> expected = {{below.mesh, {5, 2, 0}},
                                                       {pooled.mesh, {0, 0, 7}},
                                                       {far.mesh, {-3, 0, 0}},
                                                       {&nearMesh, {-3, 0, 0}},
                                                       {away.mesh, {0, -4, 0}}};
    ASSERT_EQ(device.drawn.size(), expected.size());
    for (const auto& [mesh, at] : expected) {
        auto found =
            std::find_if(device.drawn.begin(), device.drawn.end(), [&](const auto& d) { return d.first == mesh; });
        ASSERT_NE(found, device.drawn.end());
        EXPECT_EQ(found->second.x, at.x);
        EXPECT_EQ(found->second.y, at.y);
        EXPECT_EQ(found->second.z, at.z);
    }
    EXPECT_EQ(device.fog, &scene.fog);
    EXPECT_EQ(device.ambient.x, 0.3f);
    EXPECT_EQ(device.Calls("Frame 1").size(), 1u) << "the transparent polygons are drawn too";
    EXPECT_TRUE(device.lights.empty());
}

TEST(MeshObject, SelectLod) {
    MeshObject object;
    EXPECT_EQ(object.SelectLod(10), nullptr);
    Mesh nearMesh, farMesh;
    auto* second = new LodEntry{nullptr, &farMesh, 100};
    object.lodList->head = new LodEntry{second, &nearMesh, 10};
    EXPECT_EQ(object.SelectLod(0), nullptr);
    EXPECT_EQ(object.SelectLod(5), nullptr);
    EXPECT_EQ(object.SelectLod(10), &nearMesh);
    EXPECT_EQ(object.SelectLod(500), &farMesh);
}

TEST(ScreenRect, Construction) {
    ScreenRect owned(static_cast<Texture*>(nullptr));
    ASSERT_NE(owned.material, nullptr);
    EXPECT_FLOAT_EQ(owned.rhw, 1.0f);
    EXPECT_EQ(owned.rectWord, 0u);
    Material mine;
    ScreenRect borrowed(&mine);
    EXPECT_EQ(borrowed.material, &mine);
    borrowed.SetCorners(10, 20, 110, 70, 0.5f);
    EXPECT_FLOAT_EQ(borrowed.corner1.position.y, 70);
}

}  // namespace
