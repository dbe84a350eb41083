// 3D icons: the flight that places them in the shared scene, their fade-out and the chrome.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/material.h"
#include "engine/mesh_object.h"
#include "engine/object_set.h"
#include "menu_fixture.h"
#include "menulib/icon_3d.h"
#include "menulib/menu_screen.h"

namespace {

// An icon's whole life is driven here on a capturing device and a fake clock: construction,
// launch, landing, animation, fade-out and the return to idle. LaunchIcon starts a flight, and
// each Render after a clock step moves it on and places the model on a ray from icon_ray_origin,
// so the tests read the position, the hit area and the progress after a Render. Icons hang in the
// one icon_scene, which outlives any single test. The tests outside the fixture cover vertex
// normals, the scene's light and a model that does not load.
struct Icons : testing::Test {
    void SetUp() override {
        testing::internal::CaptureStdout();
        icon = std::make_unique<Icon3D>("menu.dat/3dicons/start.3ds", "menu.dat/3dicons/", nullptr);
        // The capture ends before the status is asserted, so a failed load cannot leave stdout
        // captured for later tests.
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(icon->status, 0);
        device.clock = &clock;
    }
    void TearDown() override { icon->Release(&device); }
    // Frames of 16 ms until the icon has landed.
    int Land() {
        int frames = 0;
        // An icon that is not flying keeps a progress below 1, so the bound of 1000 frames, or 16
        // s of fake time, turns a flight that never lands into a failed check instead of an
        // endless loop.
        while (icon->progress < 1 && frames < 1000) {
            clock.AdvanceMs(16);
            icon->Render(&device);
            ++frames;
        }
        return frames;
    }
    float Distance() const { return icon->GetObject()->position.Minus(icon_ray_origin).Length(); }

    InRunFolder run;
    FakeClock clock;
    CaptureDevice device;
    // Declared last and so destroyed first, while the device and the clock still exist.
    std::unique_ptr<Icon3D> icon;
};

TEST_F(Icons, ConstructionChromesTheModelAndParksItOutOfSight) {
    MeshObject* object = icon->GetObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->parent, &icon_scene);
    // This far down the icon lies well beyond the camera's far distance of 8000, so it cannot be
    // seen before a launch.
    EXPECT_FLOAT_EQ(object->position.y, -100000000.0f);
    EXPECT_FLOAT_EQ(icon_camera.farDistance, 8000);
    EXPECT_FLOAT_EQ(icon_light.range, 16000);
    EXPECT_FLOAT_EQ(icon_light.innerRange, 1000);
    for (int32_t p = 0; p < object->mesh->polygonCount; ++p) {
        Material* m = object->mesh->polygons[p].material;
        if (!m || !m->texture) continue;
        EXPECT_EQ(m->textureMode, 2);
        EXPECT_EQ(m->srcBlend, 1);
        EXPECT_EQ(m->dstBlend, 0);
    }
    for (int32_t v = 0; v < object->mesh->vertexCount; ++v) {
        float len = object->mesh->vertices[v].normal.Length();
        // A length of zero is allowed for a vertex that no face gives a normal; any other must be
        // of unit length.
        EXPECT_TRUE(len == 0 || std::fabs(len - 1) < 1e-3) << v;
    }
}

TEST_F(Icons, ALandedIconIsPlacedEveryFrameAtItsPoint) {
    LaunchIcon(100, 1.0f, icon.get(), 400, 300);
    EXPECT_FLOAT_EQ(icon->startScale, 2.0f);
    icon->Render(&device);
    // The launch has a delay of 100 ms and no time has passed yet; a left edge of -1 stands for no
    // hit area.
    EXPECT_FLOAT_EQ(icon->hit.left, -1) << "waiting for the launch";
    clock.AdvanceMs(100);
    int frames = Land();
    EXPECT_EQ(frames, 61) << "the flight follows the frame rate";
    EXPECT_FLOAT_EQ(icon->progress, 1);
    for (int i = 0; i < 3; ++i) {
        clock.AdvanceMs(16);
        // The position is wiped before each Render, so the checks pass only if Render works it out
        // afresh and does not rely on the last frame.
        icon->GetObject()->position = {};
        icon->Render(&device);
        EXPECT_NEAR(icon->hit.left, 400, 1e-2);
        EXPECT_NEAR(icon->hit.bottom, 300, 1e-2);
        // The 400 here is 400 / 1.0 from the launch size, not the x coordinate of the same value.
        EXPECT_NEAR(Distance(), 400, 1e-2) << "placed again on the ray at 400 / size";
    }
}

TEST_F(Icons, AtHalfFadeTheIconHalvesAndItsOffsetShrinksToAQuarter) {
    LaunchIcon(0, 1.0f, icon.get(), 400, 300);
    Land();
    // With the centre at 320, 240 the icon's offset is 80, 60. At a fade of 0.5 the size is scaled
    // by 0.5 but the offset by 0.5 * 0.5, which puts the icon at 340, 255.
    icon->centreX = 320;
    icon->centreY = 240;
    clock.AdvanceMs(16);
    icon->Render(&device);
    const float landed = Distance();
    icon->FadeOut(0, 0);
    clock.AdvanceMs(500);
    icon->Render(&device);
    EXPECT_FLOAT_EQ(icon->fade, 0.5f);
    // The clock stands still, so the fade stays at 0.5 and the placement checked below is made
    // wholly with that value.
    icon->Render(&device);
    EXPECT_NEAR(icon->hit.left, 320 + 80 * 0.25f, 1e-2);
    EXPECT_NEAR(icon->hit.top, 240 + 60 * 0.25f, 1e-2);
    EXPECT_NEAR(Distance(), 2 * landed, 1e-2) << "half the size: twice as far";
}

TEST_F(Icons, AFadedIconIsIdleAfterASecondAndNeverGoesToInfinity) {
    LaunchIcon(0, 1.0f, icon.get(), 400, 300);
    Land();
    icon->FadeOut(0, 0);
    // Exactly at the end the fade is 0 but the icon is not yet idle. The next Render is the
    // critical one: a distance of 400 / size would divide by zero there.
    clock.AdvanceMs(1000);
    icon->Render(&device);
    EXPECT_EQ(icon->fade, 0) << "the end of the fade-out";
    const Vector3 before = icon->GetObject()->position;
    clock.AdvanceMs(1);
    icon->Render(&device);
    const Vector3 after = icon->GetObject()->position;
    EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
    EXPECT_EQ(after, before) << "a size of 0 leaves the icon where it was";
    EXPECT_EQ(icon->progress, -1);
    EXPECT_EQ(icon->flying, 0);
    // The fade goes back to 1 so that the next launch does not start out invisible.
    EXPECT_EQ(icon->fade, 1);
    icon->Render(&device);
    EXPECT_FLOAT_EQ(icon->hit.left, -1) << "idle again: no hit area";
}

TEST_F(Icons, AnimatorsSpinTumbleAndFollowTheScreenWhenLeaving) {
    ScreenMotion motion;
    motion.centerX = 900;
    motion.centerY = 100;
    LaunchIcon(0, 1.0f, icon.get(), 400, 300);
    Land();
    AnimateIconSpin(&device, 1, 0.01f, &motion, 100, icon.get());
    EXPECT_FLOAT_EQ(icon->centreX, 320);
    EXPECT_NEAR(icon->wobbleX, 16 * std::sin(0.51f), 1e-4);
    // Matrix products do not commute: the turn about y stands on the left and the small tilt, at
    // most 0.1 about x and z, on the right.
    const Matrix4 expected = MatrixProduct(RotationMatrix(0, 1, 0),
                                           RotationMatrix(0.1f * std::sin(1.723333f), 0, 0.1f * std::sin(1.815125f)));
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(icon->GetObject()->rotation.m[k], expected.m[k], 1e-5);
    AnimateIconTumblePulse(&device, 0, 0.01f, &motion, 100, icon.get());
    // The pulse swings between 0.8 and 1.8 here, about 1.785 at this moment; the plain tumble
    // further down stays between 0.9 and 1.1.
    EXPECT_NEAR(icon->pulse, 0.5f * std::sin(1.3255554f) + 1.3f, 1e-5);
    // The spin above left a wobble of about 7.8, so this shows that the tumble clears it.
    EXPECT_FLOAT_EQ(icon->wobbleX, 0);
    EXPECT_NEAR(icon->centreX, 320 + 128 * std::sin(0.35f), 1e-3);
    icon->FadeOut(0, 0);
    clock.AdvanceMs(100);
    icon->Render(&device);
    AnimateIconTumble(&device, 0, 0.01f, &motion, 100, icon.get());
    // While the icon stayed, its centre swayed by up to 128 around 320 and ignored the motion's
    // 900; once FadeOut has begun it takes the motion's centre directly.
    EXPECT_FLOAT_EQ(icon->centreX, 900) << "a leaving icon slides with the screen";
    EXPECT_NEAR(icon->pulse, 0.1f * std::sin(1.3255554f) + 1.0f, 1e-5);
}

TEST(IconNormals, ACornerWhoseDotRoundsPastOneKeepsTheOtherFacesNormal) {
    // Two edges of the same direction whose unit vectors' dot product rounds above 1, where
    // acos has no value: that corner must add nothing rather than poison the vertex.
    Vector3 edge;
    bool found = false;
    for (int i = 1; i < 20000 && !found; ++i) {
        edge = {float(i) * 0.37f, float(i % 97) * 1.3f + 0.1f, float(i % 13) * 2.1f + 0.3f};
        Vector3 u = NormalizedVector(edge);
        found = u.Dot(u) > 1.0f;
    }
    // Without such an edge the checks below would pass and prove nothing, so the test fails here
    // instead.
    ASSERT_TRUE(found);
    MeshObject object(5, 2);
    Mesh& mesh = *object.mesh;
    mesh.vertices[0].position = {0, 0, 0};
    mesh.vertices[1].position = edge;
    // Doubling a float is exact, so this edge has the very direction of the first and the corner
    // at vertex 0 has an angle of zero.
    mesh.vertices[2].position = edge.Scaled(2);
    mesh.vertices[3].position = {1, 0, 0};
    mesh.vertices[4].position = {0, 0, 1};
    Polygon& sliver = mesh.polygons[0];
    for (int c = 0; c < 3; ++c) sliver.corners[c] = &mesh.vertices[c];
    sliver.normal = {0, 0, 1};
    Polygon& face = mesh.polygons[1];
    face.corners[0] = &mesh.vertices[0];
    face.corners[1] = &mesh.vertices[3];
    face.corners[2] = &mesh.vertices[4];
    // Both faces share vertex 0. Its normal must come out as this one alone: a share of the sliver
    // would show in z, and a NaN would fail all three checks.
    face.normal = {0, 1, 0};
    ComputeVertexNormals(&object);
    const Vector3& n = mesh.vertices[0].normal;
    EXPECT_NEAR(n.y, 1, 1e-5) << n.x << " " << n.y << " " << n.z;
    EXPECT_NEAR(n.x, 0, 1e-5);
    EXPECT_NEAR(n.z, 0, 1e-5);
}

TEST(IconLight, TheLevelTintsTheSharedScene) {
    SetIconLight(2.0f);
    EXPECT_FLOAT_EQ(icon_scene.ambient.x, 0.8f);
    EXPECT_FLOAT_EQ(icon_scene.ambient.y, 0.7f);
    EXPECT_FLOAT_EQ(icon_scene.ambient.z, 0.6f);
    // The scene is shared by all icons, so the level is put back for the tests that follow.
    SetIconLight(1.0f);
}

TEST(IconFailure, AModelThatDoesNotLoadRendersOnlyItsLine) {
    InRunFolder run;
    CaptureDevice device;
    testing::internal::CaptureStdout();
    Icon3D icon("menu.dat/3dicons/none.3ds", "menu.dat/3dicons/", nullptr);
    // Rendered while stdout is still captured, since the line looked for below is printed by
    // Render.
    icon.Render(&device);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(icon.status, 1);
    EXPECT_NE(out.find("Tried to exec Icon3D Render with error\n"), std::string::npos);
    // These calls have no model to work on and must return without touching one.
    icon.SetSpin(1);
    icon.Upload(&device);
    EXPECT_TRUE(device.Calls("CreateTexture").empty());
    icon.Release(&device);
    EXPECT_EQ(icon.model, nullptr);
}

}  // namespace
