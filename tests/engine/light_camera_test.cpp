/*
 * Checks the light and camera nodes against values worked out by hand. The light tests hand
 * Illuminate a point, a normal and a running colour, and look at what it added. The camera tests
 * call setters and then read the radius, bounds and frustum planes that follow from the distances
 * and the perspective setting. The drawing test renders one camera as seen from another into a
 * recording device and reads its log.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/recording_device.h"
#include "engine/camera_node.h"
#include "engine/light_node.h"

namespace {

TEST(LightNode, PointLightFallOff) {
    PointLight light;  // intensity 1, range 100
    // Row 3 of the frame is the position, so the light hangs 50 units above the origin.
    light.localFrame.SetRow(3, {0, 50, 0});
    const Vector3 up{0, 1, 0};
    // The expected gain is cos x (1 - d / 100) for a channel of 1: the point at height 25 is 25
    // away and gets 0.75.
    struct Case {
        Vector3 point, normal;
        float added;
        float tolerance;
    } cases[] = {
        {{0, 0, 0}, up, 0.5f, 1e-3f},  // 50 of 100 units: half
        {{0, 25, 0}, up, 0.75f, 1e-3f},
        {{0, -50, 0}, up, 0.0f, 1e-4f},    // at the range: zero within the table's accuracy
        {{0, -500, 0}, up, 0.0f, 0},       // beyond it
        {{0, 0, 0}, {0, -1, 0}, 0.0f, 0},  // facing away
        // Facing away beyond the range: both factors negative, still nothing.
        {{0, -500, 0}, {0, -1, 0}, 0.0f, 0},
        {{0, 400, 0}, up, 0.0f, 0},
        {{30, 0, 0}, up, 50 / std::sqrt(30.f * 30 + 50 * 50) - 0.5f, 1e-3f},  // cos x (1 - d / range)
    };
    for (const Case& c : cases) {
        // Starting from 0.1 instead of black shows that the light adds to the colour and does not
        // overwrite it.
        Vector3 colour{0.1f, 0.1f, 0.1f};
        light.colour = {1, 2, 0};
        light.Illuminate(c.point, c.normal, colour);
        EXPECT_NEAR(colour.x - 0.1f, c.added, c.tolerance);
        EXPECT_NEAR(colour.y - 0.1f, 2 * c.added, 2 * c.tolerance + 1e-7f);
        EXPECT_FLOAT_EQ(colour.z, 0.1f);
    }
}

TEST(LightNode, DirectionalAndOff) {
    DirectionalLight sun;
    EXPECT_EQ(sun.boundsFlags & BOUNDS_RANGE_LIMITED, 0u);
    // Row 2 is what the normal is measured against: equal gives full light, opposite gives none.
    sun.localFrame.SetRow(2, {0, 1, 0});
    Vector3 colour;
    sun.Illuminate({0, 0, 0}, {0, 1, 0}, colour);
    EXPECT_FLOAT_EQ(colour.x, 1.0f);
    Vector3 side;
    sun.Illuminate({0, 0, 0}, {1, 0, 0}, side);  // perpendicular: +0 passes, adds 0
    EXPECT_EQ(side, Vector3(0, 0, 0));
    Vector3 away;
    sun.Illuminate({0, 0, 0}, {0, -1, 0}, away);
    EXPECT_EQ(away, Vector3(0, 0, 0));

    PointLight off;
    off.lightKind = LIGHT_OFF;
    Vector3 c{0.3f, 0.3f, 0.3f};
    off.Illuminate({0, 1, 0}, {0, 1, 0}, c);
    EXPECT_EQ(c, Vector3(0.3f, 0.3f, 0.3f));
}

TEST(LightNode, SettersKeepFalloff) {
    PointLight light;
    EXPECT_EQ(light.kind, NODE_LIGHT);
    EXPECT_FLOAT_EQ(light.falloff, 0.01f);
    EXPECT_FLOAT_EQ(light.radius, 100.0f);
    // falloff is intensity / range, so either setter must refresh it: 2 / 100 = 0.02, then 2 / 50
    // = 0.04.
    light.SetIntensity(2);
    EXPECT_FLOAT_EQ(light.falloff, 0.02f);
    light.SetRange(50);
    EXPECT_FLOAT_EQ(light.falloff, 0.04f);
    EXPECT_FLOAT_EQ(light.radius, 50.0f);
}

TEST(CameraNode, Defaults) {
    CameraNode camera;
    EXPECT_EQ(camera.kind, NODE_CAMERA);
    EXPECT_TRUE(camera.flags & NODEFLAG_HIDDEN);
    // Distance from the apex to a far corner: sqrt(1200² + 2 x 763.94²), with w = 763.94 from
    // below.
    EXPECT_NEAR(camera.radius, 1614.7f, 0.05f);
    float w = 1200 / 1.5707964f;
    EXPECT_FLOAT_EQ(camera.boundsMin.x, w);
    EXPECT_FLOAT_EQ(camera.boundsMin.z, 1200);
    EXPECT_FLOAT_EQ(camera.boundsMax.x, -w);
    ASSERT_EQ(camera.frustum->count, 6);
    float a = std::atan(1.5707964f);
    // The side plane holds the apex, hence distance 0, and the far edge: -763.94 sin a + 1200 cos
    // a = 0.
    const Plane& left = camera.frustum->planes[0];
    EXPECT_NEAR(left.normal.x, std::sin(a), 1e-6f);
    EXPECT_NEAR(left.normal.z, std::cos(a), 1e-6f);
    EXPECT_FLOAT_EQ(left.distance, 0);
    EXPECT_FLOAT_EQ(camera.frustum->planes[4].distance, 1);
    EXPECT_FLOAT_EQ(camera.frustum->planes[5].distance, -1200);
    EXPECT_EQ(camera.frustum->planes[5].enabled, 1);

    EXPECT_EQ(frustum_material.shadeMode, 0);
    EXPECT_TRUE(frustum_material.IsTransparent());
    EXPECT_FLOAT_EQ(frustum_material.alpha, 0.2f);
    EXPECT_TRUE(frustum_material.flags & MATERIAL_TWO_SIDED);
}

TEST(CameraNode, SetterClamps) {
    CameraNode camera;
    camera.SetNear(-5);
    EXPECT_EQ(camera.nearDistance, 0);
    camera.SetNear(2000);
    EXPECT_EQ(camera.nearDistance, 1200);
    // Near goes back to 1 first, because far is clamped to no less than near.
    camera.SetNear(1);
    camera.SetFar(0.5f);
    EXPECT_EQ(camera.farDistance, 1);
    camera.SetFieldOfView(-1);
    EXPECT_EQ(camera.fieldOfView, 0);
    // NaN equals nothing, itself included, so the check below fails if it is ever stored.
    camera.SetFieldOfView(NAN);
    EXPECT_EQ(camera.fieldOfView, 0);

    CameraNode ortho;
    ortho.SetPerspective(0);
    // Without perspective the half-width stays 100 at every depth: sqrt(1200² + 2 x 100²) =
    // 1208.3.
    EXPECT_NEAR(ortho.radius, 1208.3f, 0.05f);
    EXPECT_FLOAT_EQ(ortho.boundsMin.x, -100);
    EXPECT_FLOAT_EQ(ortho.boundsMax.z, 1);
    EXPECT_FLOAT_EQ(ortho.frustum->planes[0].distance, -100);  // (1,0,0) through (-100,0,0)
    ortho.frustum->SetFlag(7);
    EXPECT_EQ(ortho.frustum->spare[5].flag, 7);
}

TEST(CameraNode, FrustumDrawing) {
    Scene scene;
    CameraNode looking, drawn;
    RecordingDevice device;
    device.Open(640, 480);
    // Cleared so that the empty check below covers only the two refused renders: a camera drawing
    // itself, and a null device.
    device.log.clear();
    EXPECT_FALSE(looking.Render(&device, &looking));
    EXPECT_FALSE(drawn.Render(nullptr, &looking));
    EXPECT_TRUE(device.log.empty());
    EXPECT_TRUE(drawn.Render(&device, &looking));
    EXPECT_EQ(device.Calls("DrawLines 2").size(), 4u);
    EXPECT_EQ(device.Calls("DrawPolygon 4").size(), 4u);
    EXPECT_EQ(device.material, &frustum_material);
}

}  // namespace
