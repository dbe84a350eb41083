// Drawing a scene's states ahead of its frames (PrepareSceneDrawing) on the plug-in: nothing
// it draws reaches the frame, opaque or transparent, and the frame after it is the same as
// one without it.
#include <gtest/gtest.h>

#include <vector>

#include "driver_fixture.h"
#include "engine/camera_node.h"
#include "engine/mesh_object.h"
#include "live_programs.h"

namespace {

class PrepareDrawingTest : public DriverTest {
protected:
    // A lit grid, a see-through quad in front of it, a sun and a lamp, all in the camera's
    // view at the origin.
    void SetUp() override {
        DriverTest::SetUp();
        solid.SetColour(0.9f, 0.7f, 0.5f);
        glass.SetColour(0.2f, 0.6f, 0.9f);
        glass.alpha = 0.5f;
        glass.SetBlend(BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA);
        // Each object's own empty mesh gives way to the test's.
        delete wall.mesh;
        wall.mesh = GridMesh(-6, -4.5f, 6, 4.5f, 10, 4, &solid).release();
        delete pane.mesh;
        pane.mesh = QuadMesh(-2, -2, 2, 2, 8, &glass).release();
        camera.Attach(&scene);
        wall.Attach(&scene);
        pane.Attach(&scene);
        sun.Attach(&scene);
        lamp.Attach(&scene);
        sun.rotation.SetRow(2, {0.3f, 0, 0.95f});
        lamp.position = {-3, 2, 6};
        lamp.SetRange(14);
        scene.ambient = {0.2f, 0.2f, 0.2f};
        wall.Update();  // their bounds, for the on-screen test
        pane.Update();
        scene.Update();
    }
    // A frame of a small quad alone, drawn after `before` (which may leave the scene's fog
    // and ambient light set, as drawing the scene does).
    template <typename Before> Frame QuadFrame(Before before) {
        BeginFrame(0.1f, 0.1f, 0.1f);
        before();
        LookForward();
        FogSettings noFog;
        device->SetFog(&noFog);
        device->ambient = {0.4f, 0.4f, 0.4f};
        device->ClearLights();
        Material m;
        m.SetColour(0.3f, 0.9f, 0.3f);
        auto quad = QuadMesh(1, 1, 3, 3, 5, &m);
        device->DrawMesh(quad.get());
        EndFrame();
        return Grab();
    }

    Material solid, glass;
    Scene scene;
    CameraNode camera;
    MeshObject wall, pane;
    DirectionalLight sun;
    PointLight lamp;
};

TEST_F(PrepareDrawingTest, NothingItDrawsReachesTheFrame) {
    const Frame plain = QuadFrame([] {});
    const Frame shown = QuadFrame([&] {
        scene.CollectVisible(&camera);
        scene.Render(device, &camera);
    });
    ASSERT_NE(plain.bgr, shown.bgr) << "the scene stands in the camera's view";
    const Frame prepared = QuadFrame([&] { PrepareSceneDrawing(device, &scene); });
    EXPECT_EQ(plain.bgr, prepared.bgr);
    // And after it the scene draws as it always does.
    const Frame again = QuadFrame([&] {
        PrepareSceneDrawing(device, &scene);
        scene.CollectVisible(&camera);
        scene.Render(device, &camera);
    });
    EXPECT_EQ(shown.bgr, again.bgr);
}

// After the warm-up, the scene's meshes meet any number of lights of either kind without a
// program being made for them.
TEST_F(PrepareDrawingTest, NoProgramIsMadeForAnyNumberOfLightsAfterIt) {
    std::vector<DirectionalLight> suns(8);
    std::vector<PointLight> lamps(8);
    for (size_t i = 0; i < 8; ++i) {
        suns[i].world.SetRow(2, {0.1f * float(i), 0.2f, -1});
        lamps[i].world.SetRow(3, {float(i) - 4, 1, 2});
        lamps[i].SetRange(20);
    }
    BeginFrame(0.1f, 0.1f, 0.1f);
    PrepareSceneDrawing(device, &scene);
    const int before = LiveProgramsAndShaders();
    ASSERT_GT(before, 0) << "the GL's names are readable";
    LookForward();
    for (int directional = 0; directional <= 8; ++directional)
        for (int point = 0; directional + point <= 8; ++point) {
            device->ClearLights();
            for (int i = 0; i < directional; ++i) device->AddLight(&suns[size_t(i)]);
            for (int i = 0; i < point; ++i) device->AddLight(&lamps[size_t(i)]);
            for (MeshObject* object : {&wall, &pane}) {
                device->SetWorldMatrix(&object->world);
                device->DrawMesh(object->mesh);
            }
            device->Frame(FRAME_FLUSH);
            EXPECT_EQ(before, LiveProgramsAndShaders())
                << "made for " << directional << " directional and " << point << " point lights";
        }
    EndFrame();
}

}  // namespace
